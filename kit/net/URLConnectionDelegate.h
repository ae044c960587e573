#pragma once

#include <string_view>

#include "kit/net/Forward.h"

namespace kit {

// Events of a URL connection, on the main thread, in this order: one response, any number of
// data pieces, then either the finish or the failure. The HTTP status is the delegate's to
// judge: any complete reply finishes, only transport errors and time-outs fail.
class URLConnectionDelegate {
public:
    virtual ~URLConnectionDelegate() = default;
    virtual void didReceiveResponse(URLConnection&, const URLResponse&) { }
    virtual void didReceiveData(URLConnection&, std::string_view) { }
    virtual void connectionDidFinishLoading(URLConnection&) { }
    virtual void didFailWithError(URLConnection&, const URLError&) { }
};

}
