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

    // Documents + "/<hash>.aa", hash being a stable signed 64-bit hash of the address text.
    static std::string cacheFilePath(const std::string& url);
    static int64_t addressHash(const std::string& url);
};

}
