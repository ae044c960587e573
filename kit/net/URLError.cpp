/*
 * Turns an error code into a readable message, filling in the HTTP status for BadStatus and
 * appending any detail text in parentheses.
 */
#include "kit/net/URLError.h"

#include "kit/core/Value.h"

namespace kit {

std::string URLError::description() const
{
    std::string text;
    switch (m_code) {
    case Code::BadURL: text = "unsupported URL"; break;
    case Code::TimedOut: text = "The request timed out."; break;
    case Code::CannotFindHost: text = "A server with the specified hostname could not be found."; break;
    case Code::CannotConnectToHost: text = "Could not connect to the server."; break;
    case Code::NetworkConnectionLost: text = "The network connection was lost."; break;
    case Code::SecureConnectionFailed: text = "An SSL error has occurred and a secure connection to the server cannot be made."; break;
    case Code::FileNotReadable: text = "The file could not be read."; break;
    case Code::Cancelled: text = "cancelled"; break;
    case Code::DataLengthExceedsMaximum: text = "The requested resource exceeds the maximum size allowed."; break;
    case Code::RedirectToOtherOrigin: text = "The request was redirected to another server."; break;
    case Code::HTTPTooManyRedirects: text = "Too many HTTP redirects."; break;
    case Code::BadStatus: text = format("Request failed: status %ld", m_statusCode); break;
    case Code::UnacceptableContentType: text = "Request failed: unacceptable content-type"; break;
    case Code::CannotParseResponse: text = "The data couldn't be read because it isn't in the correct format."; break;
    case Code::Unknown: text = "An unknown error occurred."; break;
    }
    // Example: BadStatus with status 404 and detail "/api" gives "Request failed: status 404
    // (/api)"; with no detail nothing is appended.
    if (!m_detail.empty())
        text += " (" + m_detail + ")";
    return text;
}

}
