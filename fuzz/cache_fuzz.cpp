// What the caches read back from disk may be anything (a torn write, another program, a full
// disk): the cached GET's stored reply of an address and the image cache's stored picture of a
// URL. Stored bytes of any kind give a reply or nil, and a picture or none, once each.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "kit/core/RunLoop.h"
#include "kit/net/ImageLoader.h"
#include "kit/net/NetworkActivity.h"
#include "kit/render/Image.h"
#include "kit/store/Paths.h"
#include "support/PerfectNetworkHandler.h"

namespace {

namespace fs = std::filesystem;

fs::path home;
std::shared_ptr<kit::ImageLoader> loader;

void store(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void removeHome()
{
    loader.reset();
    std::error_code error;
    fs::remove_all(home, error);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kit::RunLoop::main().adoptCurrentThread();
    home = fs::temp_directory_path() / ("tamsola-cache-fuzz-" + std::to_string(::getpid()));
    kit::Paths::setHome(home.string());
    fs::create_directories(home / "images");
    loader = kit::ImageLoader::create((home / "images").string());
    std::atexit(removeHome);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    kit::Size needed;
    if (input.ConsumeBool())
        needed = { static_cast<double>(input.ConsumeIntegralInRange<int>(1, 2048)), static_cast<double>(input.ConsumeIntegralInRange<int>(1, 2048)) };
    auto bytes = input.ConsumeRemainingBytesAsString();

    // The cached GET: the address names the file; what is in it is replayed.
    const std::string address = "http://127.0.0.1:1/api/articles.json?page=1";
    store(tamsola::PerfectNetworkHandler::cacheFilePath(address), bytes);
    int replies = 0;
    tamsola::PerfectNetworkHandler::replayCache(
        address,
        [&](const kit::Value& reply) {
            ++replies;
            if (!(reply.isNil() || reply.isArray() || reply.isDictionary()))
                std::abort();
        },
        [] { std::abort(); });
    if (replies != 1)
        std::abort();

    // The image cache: a stored picture that does not decode is fetched again (from a port where
    // nobody listens, so the load ends without one).
    const std::string url = "http://127.0.0.1:1/uploads/cover.jpg";
    store(loader->cachePathForURL(url), bytes);
    int loads = 0;
    std::shared_ptr<kit::Image> image;
    (void)loader->loadImage(url, needed, [&](std::shared_ptr<kit::Image> loaded) {
        ++loads;
        image = std::move(loaded);
    });
    if (!kit::RunLoop::main().runUntil([&] { return loads > 0 && kit::net::inFlight() == 0; }, 30) || loads != 1)
        std::abort();
    if (image && (image->pixelWidth() <= 0 || image->pixelHeight() <= 0 || int64_t(image->pixelWidth()) * image->pixelHeight() > kit::Image::maximumPixels))
        std::abort();
    loader->clearMemory();
    return 0;
}
