// The downloader names its file after texts from the server (the music's name): whatever they
// hold, the file lies in Library/Caches/<root>/<name>/ and nowhere else, or there is no file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "kit/store/Paths.h"
#include "support/KTDownLoad.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    auto home = fs::temp_directory_path() / ("tamsola-download-fuzz-" + std::to_string(::getpid()));
    kit::Paths::setHome(home.string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string root = input.ConsumeBool() ? "Music" : input.ConsumeRandomLengthString(64);
    std::string type = input.ConsumeBool() ? "mp3" : input.ConsumeRandomLengthString(16);
    std::string name = input.ConsumeRemainingBytesAsString();

    auto path = tamsola::KTDownLoad::filePath(root, name, type);
    if (path.empty())
        return 0;
    auto caches = fs::path(kit::Paths::library() + "/Caches").lexically_normal();
    auto file = fs::path(path).lexically_normal();
    auto inside = file.lexically_relative(caches);
    std::vector<fs::path> parts(inside.begin(), inside.end());
    if (parts.size() != 3 || parts[0] != root || parts[1] != name || parts[2] != name + "." + type) {
        std::fprintf(stderr, "root %s name %s type %s gives %s\n", root.c_str(), name.c_str(), type.c_str(), path.c_str());
        std::abort();
    }
    return 0;
}
