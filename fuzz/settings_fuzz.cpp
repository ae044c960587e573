// settings.conf is a text file anyone with the home folder may edit: any text gives settings,
// a base URL without a trailing "/", and a screen size that is a known preset or the default.
#include <cstdlib>
#include <string>

#include "kit/core/Log.h"
#include "support/Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kit::Log::setSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    auto settings = tamsola::Settings::fromSources({}, text);
    if (!settings.serverBaseUrl.empty() && settings.serverBaseUrl.back() == '/')
        std::abort();
    if (!(settings.screenSize.width > 0 && settings.screenSize.height > 0))
        std::abort();
    // The environment wins over the file.
    auto overridden = tamsola::Settings::fromSources({ { "TAMSOLA_SERVER_URL", "http://127.0.0.1:1" } }, text);
    if (overridden.serverBaseUrl != "http://127.0.0.1:1")
        std::abort();
    return 0;
}
