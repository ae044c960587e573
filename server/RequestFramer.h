#pragma once

#include "server/HttpLimits.h"
#include "server/RequestBody.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace standin {

// Finds where one request on a connection ends, byte by byte as they arrive, before any handler
// sees it. It takes only requests whose end cannot be read two ways: lines end in CRLF, no control
// character in the head, every header line a name and a colon, one Content-Length or chunked
// framing, never both. What it takes it hands on as a plain request the HTTP library reads
// exactly as framed here: the head (a chunked body announced by Content-Length instead, an Expect
// already answered removed) and the body, decoded, in a RequestBody. Owned by its connection;
// reset() readies it for the next request.
class RequestFramer {
public:
    enum class Progress {
        NeedMore,
        Complete,
        Refused,
    };
    enum class Phase {
        Waiting, // nothing of the request yet
        Head,
        Body,
        Done,
    };

    // Bodies announced larger than `bodyBytes` are not read here: the request is complete with
    // its head, for the handler to refuse.
    RequestFramer(const HttpLimits& limits, size_t bodyBytes);

    // Takes bytes from the front of `input` until the request is complete or refused, or
    // `input` is used up.
    Progress feed(std::string_view& input);
    void reset();

    Phase phase() const { return m_phase; }
    // Bytes of the body's framing received so far.
    size_t bodyBytesReceived() const { return m_bodyWire; }
    // Once per request: the client waits for "100 Continue" before it sends the body.
    bool takeContinue();

    // Once complete:
    const std::string& head() const { return m_head; }
    const RequestBody& body() const { return m_body; }

    // Once refused: the status (400, 413, 414 or 501) and why.
    int refusalStatus() const { return m_refusalStatus; }
    const std::string& refusalMessage() const { return m_refusalMessage; }
    // A whole reply that refuses the request and closes the connection.
    std::string refusalReply() const;

private:
    enum class Chunk {
        Size,
        Data,
        DataEnd,
        Trailer,
    };

    Progress takeHeadByte(char c);
    Progress endHeadLine(std::string_view line);
    Progress endHead();
    Progress takeBody(std::string_view& input);
    Progress takeChunked(std::string_view& input);
    Progress endChunkLine(std::string_view line);
    // Line ends of the body's framing: CRLF only, no control characters.
    Progress takeFramingByte(char c, std::string& line, bool& lineDone);
    Progress refuse(int status, std::string message);
    Progress complete();

    const HttpLimits& m_limits;
    size_t m_bodyLimit;

    Phase m_phase { Phase::Waiting };
    size_t m_headSize { 0 }; // bytes of the head as received
    std::string m_line;
    bool m_sawCR { false };
    bool m_requestLineSeen { false };
    bool m_http11 { false };
    std::string m_head; // the head handed on

    std::string m_contentLength;
    bool m_hasContentLength { false };
    int m_transferEncodings { 0 };
    std::string m_transferEncoding;
    bool m_expectsContinue { false };
    bool m_continueDue { false };

    bool m_chunked { false };
    Chunk m_chunk { Chunk::Size };
    size_t m_remaining { 0 };
    size_t m_bodyWire { 0 };
    size_t m_trailerBytes { 0 };
    RequestBody m_body;

    int m_refusalStatus { 0 };
    std::string m_refusalMessage;
};

}
