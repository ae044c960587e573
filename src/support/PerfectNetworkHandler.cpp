#include "support/PerfectNetworkHandler.h"

#include <filesystem>
#include <memory>

#include "kit/core/Log.h"
#include "kit/net/ReplyLimits.h"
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
    // A kept reply larger than any reply the transfer accepts counts as absent: a file left by
    // an older version or written by something else cannot hold up a launch.
    auto path = cacheFilePath(url);
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    std::optional<std::string> cached;
    if (error || size <= static_cast<uintmax_t>(kit::net::apiReplyBytes))
        cached = kit::Files::read(path);
    if (cached && std::ssize(*cached) > kit::net::apiReplyBytes)
        cached.reset();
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
        [url, shared](kit::RequestManager::Reply& reply) {
            auto text = kit::net::convertToUtf8(std::move(reply.body), reply.response.textEncodingName);
            if (!text) {
                // Not text in its character set: served like a failed request, so that a caller
                // waiting for the chain (a start-up overlay) is never left waiting for good.
                replayCache(url, shared->first, shared->second);
                return;
            }
            auto parsed = parsedReply(*text);
            // Written in the background: the main thread never waits for the disk. A text over
            // the cap (a reply that grew in its conversion to UTF-8) is not kept.
            if (std::ssize(*text) <= kit::net::apiReplyBytes)
                kit::FileWriteQueue::shared().writeAtomically(cacheFilePath(url), std::move(*text));
            text.reset();
            if (shared->first)
                shared->first(parsed);
        },
        [url, shared](const kit::URLError& error) {
            kit::log("请求失败 %@ : %@", url, error.description());
            replayCache(url, shared->first, shared->second);
        });
}

}
