// Paths and keywords from the server and the user become addresses. Escaping leaves only
// characters that may stand in a URL, and a path joined to the server's base URL, as handed out
// for pictures and sounds, never moves the request to another host (as "@evil.example" would if
// it were simply appended), neither by our reading of the address nor by libcurl's.
#include <fuzzer/FuzzedDataProvider.h>

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/net/Url.h"

namespace {

const char* const bases[] = { "http://127.0.0.1:8080", "http://reading.example", "https://reading.example:8443/app",
    "http://[::1]:9000" };

std::string curlHost(const std::string& url)
{
    std::string host;
    CURLU* handle = curl_url();
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* part = nullptr;
        if (curl_url_get(handle, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
            host = part;
            curl_free(part);
        }
    }
    curl_url_cleanup(handle);
    if (host.size() >= 2 && host.front() == '[')
        host = host.substr(1, host.size() - 2);
    return host;
}

void expectHost(const std::string& url, const std::string& host, const char* what)
{
    auto ours = kit::net::urlHost(url);
    auto theirs = curlHost(url);
    if (ours != host || (!theirs.empty() && theirs != host)) {
        std::fprintf(stderr, "%s %s: host %s (libcurl: %s), not %s\n", what, url.c_str(), ours.c_str(), theirs.c_str(), host.c_str());
        std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string base = bases[input.ConsumeIntegralInRange<size_t>(0, std::size(bases) - 1)];
    auto text = input.ConsumeRemainingBytesAsString();

    auto address = kit::net::escapeAddress(text);
    auto component = kit::net::escapeComponent(text);
    for (unsigned char c : component) {
        if (!(std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%'))
            std::abort();
    }
    (void)kit::net::isValidUrl(text);
    (void)kit::net::urlHost(text);

    auto host = kit::net::urlHost(base);
    auto joined = kit::net::joinUrl(base, text);
    if (joined.compare(0, base.size(), base) != 0)
        std::abort();
    expectHost(joined, host, "joined");
    auto escaped = kit::net::escapeAddress(joined);
    expectHost(escaped, host, "joined and escaped");
    if (!kit::net::isValidUrl(escaped))
        std::abort();
    expectHost(kit::net::joinUrl(base, address), host, "escaped and joined");
    return 0;
}
