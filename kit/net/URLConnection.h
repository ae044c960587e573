#pragma once

#include <cstdint>
#include <memory>

#include "kit/net/URLConnectionDelegate.h"
#include "kit/net/URLRequest.h"

namespace kit {

// A plain HTTP request whose reply reaches a delegate piece by piece on the main thread. It
// starts at once; while it runs, the connection keeps itself and its delegate alive, so a
// transfer whose caller has gone still completes. cancel() stops it: no further events, and
// the delegate is released. An address that is not a valid URL fails at once (asynchronously).
class URLConnection : public std::enable_shared_from_this<URLConnection> {
public:
    static std::shared_ptr<URLConnection> connectionWithRequest(const URLRequest&, std::shared_ptr<URLConnectionDelegate>);

    void cancel();
    const URLRequest& originalRequest() const { return m_request; }
    bool isRunning() const;

private:
    explicit URLConnection(URLRequest request)
        : m_request(std::move(request))
    {
    }
    void start(std::shared_ptr<URLConnectionDelegate>);

    URLRequest m_request;
    uint64_t m_transfer { 0 };
};

}
