/*
 * Frames one HTTP/1.x request at a time from bytes fed in pieces of any size. The request line and
 * headers are checked byte by byte, then a Content-Length or chunked body is taken into a
 * RequestBody. The head is rebuilt with Transfer-Encoding and Expect dropped, and a chunked body
 * gets a Content-Length, so the rebuilt head states one framing. feed consumes input only up to
 * the end of the request, and reset() readies the next one. A refusal stops the framer and keeps a
 * status and message for refusalReply().
 */
#include "server/RequestFramer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace standin {

namespace {

// Longest line of a chunked body's framing (a chunk size with its extensions).
constexpr size_t maxChunkLineBytes = 1024;
// Hex digits of a chunk size: 15 cannot overflow.
constexpr size_t maxChunkSizeDigits = 15;
// Eighteen decimal digits stay below the 64-bit limit of stoull, so no accepted Content-Length can
// overflow it.
constexpr size_t maxLengthDigits = 18;

bool isControl(char c)
{
    auto byte = static_cast<unsigned char>(c);
    // Tab is allowed; bytes at or above 0x80 do not count as control characters here.
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
}

bool isToken(std::string_view text)
{
    if (text.empty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        // The characters HTTP allows in a token: letters, digits and these symbols.
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
    });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

const char* reasonOf(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 501:
        return "Not Implemented";
    default:
        // 500, which refuse() is given when the body cannot be kept, falls here too.
        return "Internal Server Error";
    }
}

}

RequestFramer::RequestFramer(const HttpLimits& limits, size_t bodyBytes)
    : m_limits(limits)
    , m_bodyLimit(bodyBytes)
    , m_body(limits.bodyMemoryBytes)
{
}

// Readies the framer for the next request on the connection; the body's memory or temporary file
// is released too.
void RequestFramer::reset()
{
    m_phase = Phase::Waiting;
    m_headSize = 0;
    m_line.clear();
    m_sawCR = false;
    m_requestLineSeen = false;
    m_http11 = false;
    m_head.clear();
    m_contentLength.clear();
    m_hasContentLength = false;
    m_transferEncodings = 0;
    m_transferEncoding.clear();
    m_expectsContinue = false;
    m_continueDue = false;
    m_chunked = false;
    m_chunk = Chunk::Size;
    m_remaining = 0;
    m_bodyWire = 0;
    m_trailerBytes = 0;
    m_body.clear();
    m_refusalStatus = 0;
    m_refusalMessage.clear();
}

bool RequestFramer::takeContinue()
{
    // Reads and clears the flag, so a due 100-continue is reported at most once per request.
    return std::exchange(m_continueDue, false);
}

RequestFramer::Progress RequestFramer::feed(std::string_view& input)
{
    // A finished framer consumes nothing and repeats its outcome until reset().
    if (m_phase == Phase::Done)
        return m_refusalStatus ? Progress::Refused : Progress::Complete;
    while (!input.empty()) {
        // The body is taken in whole runs of input; the head goes byte by byte so each byte can be
        // checked.
        if (m_phase == Phase::Body) {
            Progress progress = m_chunked ? takeChunked(input) : takeBody(input);
            if (progress != Progress::NeedMore)
                return progress;
            continue;
        }
        char c = input.front();
        input.remove_prefix(1);
        Progress progress = takeHeadByte(c);
        if (progress != Progress::NeedMore)
            return progress;
    }
    return Progress::NeedMore;
}

RequestFramer::Progress RequestFramer::takeHeadByte(char c)
{
    // Any head byte, even one of a leading empty line, leaves Waiting.
    m_phase = Phase::Head;
    // The limit counts every head byte, CR and LF included, and leading empty lines too.
    if (++m_headSize > m_limits.headerBytes)
        return refuse(400, "the request head is too large");
    if (m_sawCR) {
        if (c != '\n')
            return refuse(400, "a line of the request head does not end in CRLF");
        m_sawCR = false;
        std::string line = std::move(m_line);
        m_line.clear();
        return endHeadLine(line);
    }
    if (c == '\r') {
        m_sawCR = true;
        return Progress::NeedMore;
    }
    if (c == '\n')
        return refuse(400, "a line of the request head does not end in CRLF");
    if (isControl(c))
        return refuse(400, "a control character in the request head");
    m_line.push_back(c);
    // Only the request line has this limit; the 2 counts the CRLF still to come, so with a limit
    // of 8 a six-character line passes and a seventh character gives 414.
    if (!m_requestLineSeen && m_line.size() + 2 > m_limits.requestLineBytes)
        return refuse(414, "the request line is too long");
    return Progress::NeedMore;
}

RequestFramer::Progress RequestFramer::endHeadLine(std::string_view line)
{
    if (!m_requestLineSeen) {
        // Empty lines before a request are let pass, as clients may send them after a body.
        if (line.empty())
            return Progress::NeedMore;
        size_t first = line.find(' ');
        size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        // Exactly two spaces split the line; a third space anywhere refuses it, and a doubled
        // space leaves an empty target that the next check refuses.
        if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
            return refuse(400, "a malformed request line");
        std::string_view method = line.substr(0, first);
        std::string_view target = line.substr(first + 1, second - first - 1);
        std::string_view version = line.substr(second + 1);
        if (!isToken(method) || target.empty() || target.find('\t') != std::string_view::npos
            || (version != "HTTP/1.1" && version != "HTTP/1.0"))
            return refuse(400, "a malformed request line");
        // Only HTTP/1.1 requests get a 100-continue; see endHead.
        m_http11 = version == "HTTP/1.1";
        m_requestLineSeen = true;
        m_head.append(line).append("\r\n");
        return Progress::NeedMore;
    }
    if (line.empty())
        return endHead();
    if (line.front() == ' ' || line.front() == '\t')
        return refuse(400, "a folded header line");
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return refuse(400, "a header line without a colon");
    std::string_view name = line.substr(0, colon);
    if (!isToken(name))
        return refuse(400, "a header name that is not a token");
    std::string_view value = trimmed(line.substr(colon + 1));
    // Content-Length stays in the rebuilt head, while Transfer-Encoding and a 100-continue Expect
    // are taken out and only recorded.
    if (equalsIgnoringCase(name, "Content-Length")) {
        if (value.empty() || value.size() > maxLengthDigits
            || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return refuse(400, "Content-Length is not a length");
        // Leading zeros are stripped so equal lengths compare equal: "007" becomes "7", and "000"
        // keeps its last "0" because the index is capped at size - 1.
        std::string_view digits = value.substr(std::min(value.find_first_not_of('0'), value.size() - 1));
        if (m_hasContentLength && digits != m_contentLength)
            return refuse(400, "two different Content-Lengths");
        m_hasContentLength = true;
        m_contentLength = digits;
    } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
        // Counted so that two Transfer-Encoding lines are refused in endHead, even if each says
        // chunked.
        ++m_transferEncodings;
        m_transferEncoding = value;
        return Progress::NeedMore;
    } else if (equalsIgnoringCase(name, "Expect") && equalsIgnoringCase(value, "100-continue")) {
        m_expectsContinue = true;
        return Progress::NeedMore;
    }
    m_head.append(line).append("\r\n");
    return Progress::NeedMore;
}

RequestFramer::Progress RequestFramer::endHead()
{
    // Both framings at once are refused rather than one being chosen.
    if (m_transferEncodings > 0 && m_hasContentLength)
        return refuse(400, "Content-Length together with Transfer-Encoding");
    if (m_transferEncodings > 1 || (m_transferEncodings == 1 && !equalsIgnoringCase(m_transferEncoding, "chunked")))
        return refuse(501, "a Transfer-Encoding other than chunked");
    // An HTTP/1.0 request's Expect is ignored.
    m_continueDue = m_expectsContinue && m_http11;
    if (m_transferEncodings == 1) {
        m_chunked = true;
        m_phase = Phase::Body;
        return Progress::NeedMore;
    }
    // The value was checked to be 1 to 18 decimal digits, so stoull cannot throw here.
    size_t length = m_hasContentLength ? std::stoull(m_contentLength) : 0;
    if (length > m_bodyLimit) {
        // Not read: the handler refuses it, before the client sends it if it waits for a 100.
        m_continueDue = false;
        // Only here does the dropped Expect line return to the head, since this body is left
        // unread.
        if (m_expectsContinue)
            m_head.append("Expect: 100-continue\r\n");
        return complete();
    }
    if (length == 0) {
        m_continueDue = false;
        return complete();
    }
    m_remaining = length;
    m_phase = Phase::Body;
    return Progress::NeedMore;
}

RequestFramer::Progress RequestFramer::takeBody(std::string_view& input)
{
    // Never takes more than the request's length, so bytes of a pipelined next request stay in
    // input.
    size_t count = std::min(m_remaining, input.size());
    if (!m_body.append(input.data(), count))
        return refuse(500, "the body cannot be kept");
    input.remove_prefix(count);
    m_remaining -= count;
    // m_bodyWire counts bytes as they came over the wire, chunk framing included, while m_body
    // holds only the data.
    m_bodyWire += count;
    return m_remaining == 0 ? complete() : Progress::NeedMore;
}

RequestFramer::Progress RequestFramer::takeChunked(std::string_view& input)
{
    while (!input.empty()) {
        if (m_chunk == Chunk::Data) {
            size_t count = std::min(m_remaining, input.size());
            if (!m_body.append(input.data(), count))
                return refuse(500, "the body cannot be kept");
            input.remove_prefix(count);
            m_remaining -= count;
            m_bodyWire += count;
            if (m_remaining == 0)
                m_chunk = Chunk::DataEnd;
            continue;
        }
        char c = input.front();
        input.remove_prefix(1);
        ++m_bodyWire;
        bool lineDone = false;
        if (Progress progress = takeFramingByte(c, m_line, lineDone); progress != Progress::NeedMore)
            return progress;
        if (!lineDone)
            continue;
        std::string line = std::move(m_line);
        m_line.clear();
        if (Progress progress = endChunkLine(line); progress != Progress::NeedMore)
            return progress;
    }
    return Progress::NeedMore;
}

RequestFramer::Progress RequestFramer::takeFramingByte(char c, std::string& line, bool& lineDone)
{
    if (m_sawCR) {
        if (c != '\n')
            return refuse(400, "a malformed chunked body");
        m_sawCR = false;
        lineDone = true;
        return Progress::NeedMore;
    }
    if (c == '\r') {
        m_sawCR = true;
        return Progress::NeedMore;
    }
    if (c == '\n' || isControl(c))
        return refuse(400, "a malformed chunked body");
    line.push_back(c);
    // All trailer lines together share one budget of headerBytes; each size line and each line
    // after chunk data is capped at 1024 bytes.
    if (m_chunk == Chunk::Trailer) {
        if (++m_trailerBytes > m_limits.headerBytes)
            return refuse(400, "the request head is too large");
    } else if (line.size() > maxChunkLineBytes) {
        return refuse(400, "a malformed chunked body");
    }
    return Progress::NeedMore;
}

RequestFramer::Progress RequestFramer::endChunkLine(std::string_view line)
{
    switch (m_chunk) {
    case Chunk::DataEnd:
        // The CRLF after a chunk's data arrives as an empty line; anything else means the chunk
        // ran longer than its size.
        if (!line.empty())
            return refuse(400, "a malformed chunked body");
        m_chunk = Chunk::Size;
        return Progress::NeedMore;
    case Chunk::Trailer: {
        if (line.empty())
            return complete();
        size_t colon = line.find(':');
        // Trailer fields are checked for a token name and a colon, then discarded; they never
        // reach the head.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return refuse(400, "a malformed chunked body");
        return Progress::NeedMore;
    }
    case Chunk::Size: {
        size_t digits = 0;
        // Example: "1a; name=x" gives two hex digits and the rest "; name=x", so the size is 26
        // and the extension is ignored.
        while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits])))
            ++digits;
        std::string_view rest = trimmed(line.substr(digits));
        if (digits == 0 || digits > maxChunkSizeDigits || (!rest.empty() && rest.front() != ';'))
            return refuse(400, "a malformed chunked body");
        size_t size = std::stoull(std::string(line.substr(0, digits)), nullptr, 16);
        if (size == 0) {
            m_chunk = Chunk::Trailer;
            return Progress::NeedMore;
        }
        // Compared with the room left rather than summed: with 40 bytes kept under a limit of 100,
        // a chunk of 61 is refused with 413.
        if (size > m_bodyLimit - m_body.size())
            return refuse(413, "request body too large");
        m_remaining = size;
        m_chunk = Chunk::Data;
        return Progress::NeedMore;
    }
    // Data is taken in takeChunked and never reaches this switch.
    case Chunk::Data:
        break;
    }
    return Progress::NeedMore;
}

RequestFramer::Progress RequestFramer::refuse(int status, std::string message)
{
    m_phase = Phase::Done;
    m_refusalStatus = status;
    m_refusalMessage = std::move(message);
    m_continueDue = false;
    return Progress::Refused;
}

RequestFramer::Progress RequestFramer::complete()
{
    // The decoded length stands in for the dropped Transfer-Encoding, so the rebuilt head
    // describes the body by length.
    if (m_chunked)
        m_head.append("Content-Length: " + std::to_string(m_body.size()) + "\r\n");
    m_head.append("\r\n");
    m_phase = Phase::Done;
    return Progress::Complete;
}

std::string RequestFramer::refusalReply() const
{
    // Example: refusing with 414 gives "HTTP/1.1 414 URI Too Long", a Connection: close header and
    // the body {"error":"the request line is too long"}.
    std::string body = "{\"error\":\"" + m_refusalMessage + "\"}";
    return "HTTP/1.1 " + std::to_string(m_refusalStatus) + " " + reasonOf(m_refusalStatus)
        + "\r\nConnection: close\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}
