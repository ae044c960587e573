#pragma once

#include <string>

namespace kit {

// Why a request failed. description() is a short English text for logs and "%@".
class URLError {
public:
    enum class Code {
        BadURL,
        TimedOut,
        CannotFindHost,
        CannotConnectToHost,
        NetworkConnectionLost,
        SecureConnectionFailed,
        FileNotReadable,
        Cancelled,
        // The reply is larger than its kind of transfer allows (net::apiReplyBytes, ...).
        DataLengthExceedsMaximum,
        // A redirect to another scheme, host or port, or more redirects than net::maximumRedirects.
        RedirectToOtherOrigin,
        HTTPTooManyRedirects,
        // Request manager only: the reply came but is not one the caller accepts.
        BadStatus,
        UnacceptableContentType,
        CannotParseResponse,
        Unknown,
    };

    URLError() = default;
    URLError(Code code, std::string detail = {}, long statusCode = 0)
        : m_code(code)
        , m_detail(std::move(detail))
        , m_statusCode(statusCode)
    {
    }

    Code code() const { return m_code; }
    // The HTTP status of a BadStatus failure (0 otherwise).
    long statusCode() const { return m_statusCode; }
    std::string description() const;

private:
    Code m_code { Code::Unknown };
    std::string m_detail;
    long m_statusCode { 0 };
};

}
