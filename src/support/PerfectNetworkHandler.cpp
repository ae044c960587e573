#include "support/PerfectNetworkHandler.h"

#include <memory>

#include "kit/net/RequestManager.h"
#include "kit/net/TextEncoding.h"
#include "kit/net/Url.h"
#include "kit/store/FileWriteQueue.h"
#include "kit/store/Files.h"
#include "kit/store/Paths.h"

namespace tamsola {

namespace {

kit::Value parsedReply(std::string_view bytes)
{
    auto parsed = kit::RequestManager::parseJsonDocument(bytes);
    if (!parsed)
        return {};
    return std::move(*parsed);
}

}

void PerfectNetworkHandler::replayCache(const std::string& url, const Completion& completion, const NothingCached& nothingCached)
{
    auto cached = kit::Files::read(cacheFilePath(url));
    if (cached) {
        if (completion)
            completion(parsedReply(*cached));
    } else if (nothingCached) {
        nothingCached();
    }
}

int64_t PerfectNetworkHandler::addressHash(const std::string& url)
{
    // FNV-1a, 64 bits: the same name for the same text on every run and machine.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : url) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return static_cast<int64_t>(hash);
}

std::string PerfectNetworkHandler::cacheFilePath(const std::string& url)
{
    return kit::format("%@/%ld.aa", kit::Paths::documents(), addressHash(url));
}

void PerfectNetworkHandler::getDataWithUrl(const std::string& url, Completion completion)
{
    getDataWithUrl(url, std::move(completion), nullptr);
}

void PerfectNetworkHandler::getDataWithUrl(const std::string& url, Completion completion, NothingCached nothingCached)
{
    fetch(kit::net::escapeAddress(url), url, std::move(completion), std::move(nothingCached));
}

void PerfectNetworkHandler::getDataWithEscapedUrl(const std::string& url, Completion completion)
{
    fetch(url, url, std::move(completion), nullptr);
}

void PerfectNetworkHandler::fetch(const std::string& address, const std::string& url, Completion completion, NothingCached nothingCached)
{
    kit::RequestManager manager;
    manager.setResponseKind(kit::ResponseKind::Raw);
    manager.setTimeoutInterval(60);
    auto shared = std::make_shared<std::pair<Completion, NothingCached>>(std::move(completion), std::move(nothingCached));
    manager.get(
        address,
        [url, shared](const kit::RequestManager::Reply& reply) {
            auto text = kit::net::convertToUtf8(reply.body, reply.response.textEncodingName);
            if (!text) {
                // Not text in its character set: served like a failed request, so that a caller
                // waiting for the chain (a start-up overlay) is never left waiting for good.
                replayCache(url, shared->first, shared->second);
                return;
            }
            // Written in the background: the main thread never waits for the disk.
            kit::FileWriteQueue::shared().writeAtomically(cacheFilePath(url), *text);
            if (shared->first)
                shared->first(parsedReply(*text));
        },
        [url, shared](const kit::URLError&) { replayCache(url, shared->first, shared->second); });
}

}
