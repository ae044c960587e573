#pragma once

#include <functional>
#include <string>

#include "kit/core/Value.h"

namespace tamsola {

// The cached GET: fetches a JSON list or object and keeps the last good reply of every address
// in Documents, handing it out again when a later request for that address fails or its reply
// is not valid text. No instances, no state between calls.
class PerfectNetworkHandler {
public:
    // Called at most once, on the main thread, with the parsed reply (an array or an object),
    // or nil when the reply is not JSON.
    using Completion = std::function<void(const kit::Value&)>;
    // Called on the main thread when the request failed and no reply of the address is cached.
    using NothingCached = std::function<void()>;

    // url is the address as built (unescaped); it is escaped for sending, and names the cache
    // file as it was given.
    static void getDataWithUrl(const std::string& url, Completion completion);
    static void getDataWithUrl(const std::string& url, Completion completion, NothingCached nothingCached);
    // The same for an address whose parts the caller has escaped already (a search keyword as
    // one query value): it is sent as given, and names the cache file as given.
    static void getDataWithEscapedUrl(const std::string& url, Completion completion);

    // What a failed request does: hands the stored reply of the address to the completion, or
    // calls nothingCached when there is none.
    static void replayCache(const std::string& url, const Completion& completion, const NothingCached& nothingCached);

    // Documents + "/<hash>.aa", hash being a stable signed 64-bit hash of the address text.
    static std::string cacheFilePath(const std::string& url);
    static int64_t addressHash(const std::string& url);

private:
    // GET `address`; `url` names the cache file.
    static void fetch(const std::string& address, const std::string& url, Completion, NothingCached);
};

}
