#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/Value.h"
#include "kit/net/URLError.h"
#include "kit/net/URLResponse.h"

namespace kit {

// How a request manager judges a reply with a 2xx status.
enum class ResponseKind {
    // Counts only with a content type of "application/json", "text/json" or "text/javascript"
    // and a body that is a JSON object or array; the reply's json holds it.
    Json,
    // Any content type; the caller reads the body itself.
    Raw,
};

// The HTTP client's request manager: make one per request (it is a small value; the request
// keeps itself alive until it has answered). GET sends the address as it is; POST and PUT send
// the parameters as an "application/x-www-form-urlencoded" UTF-8 body, names and values
// percent-escaped, in ascending order of the names; postMultipart sends them as
// multipart/form-data text parts in the same order, followed by the file parts, each streamed
// from disk (a file that is not there is left out). Success needs an HTTP status of 200 to 299
// and what the response kind asks for; everything else reaches the failure handler with a
// URLError. Exactly one of the two handlers runs, on the main thread, never inside the call.
class RequestManager {
public:
    struct Reply {
        URLResponse response;
        std::string body;
        // The parsed body for ResponseKind::Json; nil for Raw.
        Value json;
    };
    struct FilePart {
        std::string name;
        std::string path;
        std::string fileName;
        std::string mimeType { "application/octet-stream" };
    };
    // The handler may take the reply's body (move from it).
    using Success = std::function<void(Reply&)>;
    using Failure = std::function<void(const URLError&)>;

    ResponseKind responseKind() const { return m_responseKind; }
    void setResponseKind(ResponseKind kind) { m_responseKind = kind; }
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }

    void get(const std::string& url, Success, Failure) const;
    void post(const std::string& url, const Value& parameters, Success, Failure) const;
    void put(const std::string& url, const Value& parameters, Success, Failure) const;
    void postMultipart(const std::string& url, const Value& parameters, std::vector<FilePart> files, Success, Failure) const;

    // A JSON document as the platform's parser takes it: a top-level object or array (nested
    // no deeper than 512 levels); nullopt for anything else.
    static std::optional<Value> parseJsonDocument(std::string_view body);
    static bool isJsonMimeType(std::string_view mimeType);

private:
    ResponseKind m_responseKind { ResponseKind::Json };
    double m_timeoutInterval { 60 };
};

}
