/*
 * Table-driven cases check the URL helpers in kit::net, charset conversion and URLResponse's
 * Content-Type parsing, and each loop streams the input so a failure names its case. escapeAddress
 * percent-encodes whatever may not stand in an address. escapeAddressOnce also keeps well-formed
 * %XX escapes, so applying it again changes nothing. escapeComponent keeps only unreserved
 * characters, and formEncode builds on it. The validity, host and join tests tie these together:
 * whatever escapeAddressOnce gives must pass isValidUrl, and a joined address must keep the base
 * host even after escaping.
 */
#include <gtest/gtest.h>

#include "kit/net/TextEncoding.h"
#include "kit/net/URLResponse.h"
#include "kit/net/Url.h"

using namespace kit;

TEST(Url, EscapeAddressKeepsDelimitersAndEscapesTheRest)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Non-ASCII text is escaped from its UTF-8 bytes, so each Han character becomes three %XX
    // triples. A bare '%' becomes %25 because existing escapes are not looked for here. '#',
    // quotes, angle brackets, braces, backslash, control characters and DEL are escaped. The
    // sub-delimiters and '@' in the sixth case pass through unchanged. The IPv6 host keeps its
    // brackets, but brackets in the path are escaped.
    const Case cases[] = {
        { "http://h:8/api/search.json?student_id=1&keyword=春晓&page=1",
            "http://h:8/api/search.json?student_id=1&keyword=%E6%98%A5%E6%99%93&page=1" },
        { "http://h/a b", "http://h/a%20b" },
        { "http://h/q?x=\"y\"<z>", "http://h/q?x=%22y%22%3Cz%3E" },
        { "http://h/100%/#top", "http://h/100%25/%23top" },
        { "http://h/{a}|[b]^`\\", "http://h/%7Ba%7D%7C%5Bb%5D%5E%60%5C" },
        { "http://u@h/p;q,r+s$t!u*(v)'w~x-y_z.", "http://u@h/p;q,r+s$t!u*(v)'w~x-y_z." },
        { "\t\x7f", "%09%7F" },
        { "http://[::1]:9000/a b[c]", "http://[::1]:9000/a%20b%5Bc%5D" },
        { "", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ(net::escapeAddress(c.in), c.out) << c.in;
}

TEST(Url, EscapeAddressOnceKeepsValidEscapesAndEscapesWhatMayNotStand)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Only '%' followed by two hex digits counts as an escape, and such an escape is kept as
    // written: %6E is not decoded and %2f keeps its lower case. "%zz", a trailing "%4" and "%4g"
    // escape the '%' to %25. In "/%%41" the first '%' is followed by '%', so it becomes %25, while
    // the second starts the valid escape %41.
    const Case cases[] = {
        { "/uploads/music/古筝 小调.mp3", "/uploads/music/%E5%8F%A4%E7%AD%9D%20%E5%B0%8F%E8%B0%83.mp3" },
        { "/uploads/covers/春晓 封面.png", "/uploads/covers/%E6%98%A5%E6%99%93%20%E5%B0%81%E9%9D%A2.png" },
        { "/media/tu%6Ee.mp3", "/media/tu%6Ee.mp3" },
        { "/uploads/music/%E5%8F%A4%E7%AD%9D%20%E5%B0%8F%E8%B0%83.mp3", "/uploads/music/%E5%8F%A4%E7%AD%9D%20%E5%B0%8F%E8%B0%83.mp3" },
        { "/a%2fb%2F", "/a%2fb%2F" },
        { "/100%", "/100%25" },
        { "/100% off", "/100%25%20off" },
        { "/x%zz", "/x%25zz" },
        { "/x%4", "/x%254" },
        { "/x%4g", "/x%254g" },
        { "/%%41", "/%25%41" },
        { "/半%20截 %", "/%E5%8D%8A%20%E6%88%AA%20%25" },
        { "/q?x=\"y\"#top", "/q?x=%22y%22%23top" },
        { "http://[::1]:9000/media/tu%6Ee 2.mp3", "http://[::1]:9000/media/tu%6Ee%202.mp3" },
        { "", "" },
    };
    for (auto& c : cases) {
        EXPECT_EQ(net::escapeAddressOnce(c.in), c.out) << c.in;
        // Escaping is done once: what it gives goes through again unchanged.
        EXPECT_EQ(net::escapeAddressOnce(c.out), c.out) << c.in;
        std::string address = c.out[0] == '/' ? "http://h" + std::string(c.out) : std::string(c.out);
        EXPECT_TRUE(address == "" || net::isValidUrl(address)) << c.in;
    }
}

TEST(Url, EscapeComponentLeavesOnlyUnreserved)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Every reserved character, '%' included, is escaped. Only letters, digits and "-._~" stay as
    // they are.
    const Case cases[] = {
        { "a&b=c", "a%26b%3Dc" },
        { "中 文", "%E4%B8%AD%20%E6%96%87" },
        { "p+w/d?:#@", "p%2Bw%2Fd%3F%3A%23%40" },
        { "Az09-._~", "Az09-._~" },
        { "%", "%25" },
    };
    for (auto& c : cases)
        EXPECT_EQ(net::escapeComponent(c.in), c.out) << c.in;
}

TEST(Url, FormEncodeSortsNamesAndEscapesBothSides)
{
    auto parameters = Value::dictionary({
        { "student_id", Value(7) },
        { "comment", Value("好 & =") },
        { "a b", Value(true) },
        { "empty", Value() },
    });
    // Names come out sorted and both sides are escaped as components, so a space becomes %20
    // rather than '+'. true is written as 1, and a nil value gives the bare name with no '='. A
    // nil dictionary gives an empty string.
    EXPECT_EQ(net::formEncode(parameters), "a%20b=1&comment=%E5%A5%BD%20%26%20%3D&empty&student_id=7");
    EXPECT_EQ(net::formEncode(Value()), "");
}

TEST(Url, ValidUrlsAndHosts)
{
    struct Case {
        const char* url;
        bool valid;
        const char* host;
    };
    // Only http and https with a strictly escaped path and at most one '#' are valid. The host is
    // lowercased, IPv6 brackets are dropped and userinfo is skipped. A host is still extracted
    // from invalid http and ftp URLs, but file: and bare paths give none.
    const Case cases[] = {
        { "http://127.0.0.1:8080/api/login.json", true, "127.0.0.1" },
        { "https://Example.ORG/x?y=%E4%B8%AD#frag", true, "example.org" },
        { "http://[::1]:80/", true, "::1" },
        { "http://user:pw@localhost/", true, "localhost" },
        { "http://127.0.0.1/a b", false, "127.0.0.1" },
        { "http://127.0.0.1/春晓", false, "127.0.0.1" },
        { "http://127.0.0.1/%zz", false, "127.0.0.1" },
        { "http://127.0.0.1/%4", false, "127.0.0.1" },
        { "http://h/a#b#c", false, "h" },
        { "ftp://127.0.0.1/", false, "127.0.0.1" },
        { "file:///etc/passwd", false, "" },
        { "/api/login.json", false, "" },
        { "http://", false, "" },
        { "", false, "" },
    };
    for (auto& c : cases) {
        EXPECT_EQ(net::isValidUrl(c.url), c.valid) << c.url;
        EXPECT_EQ(net::urlHost(c.url), c.host) << c.url;
    }
}

TEST(Url, JoinedPathsStayOnTheBaseHost)
{
    struct Case {
        const char* base;
        const char* path;
        const char* joined;
    };
    // joinUrl puts a '/' between base and path when the path lacks one. Text such as
    // "@evil.example" or ":9@…" therefore lands in the path instead of the authority. "img/a.png"
    // is appended under /app rather than replacing the last segment. An empty path leaves the base
    // unchanged.
    const Case cases[] = {
        { "http://h:8", "/a.png", "http://h:8/a.png" },
        { "http://h:8", "@evil.example/a.png", "http://h:8/@evil.example/a.png" },
        { "http://h:8", ":9@evil.example", "http://h:8/:9@evil.example" },
        { "http://h", ".evil.example/a.png", "http://h/.evil.example/a.png" },
        { "http://h", "?x@evil.example", "http://h/?x@evil.example" },
        { "http://h", "#@evil.example", "http://h/#@evil.example" },
        { "http://h/app", "img/a.png", "http://h/app/img/a.png" },
        { "http://h", "", "http://h" },
    };
    for (auto& c : cases) {
        auto joined = net::joinUrl(c.base, c.path);
        EXPECT_EQ(joined, c.joined) << c.path;
        EXPECT_EQ(net::urlHost(joined), "h") << c.path;
        // Escaping must not move the host either: in "#@evil.example" the '#' becomes %23 while
        // '@' is kept, and the host still ends at the first '/'.
        EXPECT_EQ(net::urlHost(net::escapeAddress(joined)), "h") << c.path;
    }
}

TEST(TextEncoding, ConvertsNamedCharsetsAndRefusesInvalidText)
{
    struct Case {
        std::string bytes;
        const char* charset;
        std::optional<std::string> text;
    };
    // An empty charset means UTF-8, and charset names match without regard to case. An unknown
    // name does not make ASCII text fail. Every case expecting nullopt is a byte sequence its
    // charset rejects, so conversion must fail as a whole rather than substitute characters.
    const Case cases[] = {
        { "中文", "", "中文" },
        { "中文", "UTF-8", "中文" },
        { "\xd6\xd0\xce\xc4", "gbk", "中文" },
        { "caf\xe9", "iso-8859-1", "café" },
        { "ok", "no-such-charset", "ok" },
        { "\xff\xfe", "", std::nullopt },
        { "\xc0\xaf", "utf-8", std::nullopt },
        { "\xed\xa0\x80", "utf-8", std::nullopt },
        { "\xe4\xb8", "utf-8", std::nullopt },
        { "\xd6", "gbk", std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(net::convertToUtf8(c.bytes, c.charset), c.text) << c.bytes << " / " << c.charset;
}

TEST(URLResponse, ContentTypeGivesTheMimeTypeAndTheCharsetAmongAnyParameters)
{
    struct Case {
        const char* contentType;
        const char* mimeType;
        const char* charset;
    };
    // The MIME type is lowercased. Parameters are scanned in any order and empty ones between
    // semicolons are skipped. The charset name matches case-insensitively, and its value is
    // unquoted and lowercased. No charset gives "", and an empty MIME part still yields the
    // charset.
    const Case cases[] = {
        { "application/json", "application/json", "" },
        { "Text/HTML; Charset=GBK", "text/html", "gbk" },
        { "text/plain; format=flowed; charset=\"utf-8\"; delsp=yes", "text/plain", "utf-8" },
        { "text/plain;;;charset=big5;", "text/plain", "big5" },
        { "a;b;c;d", "a", "" },
        { ";charset=x", "", "x" },
    };
    for (auto& c : cases) {
        URLResponse response;
        response.setContentType(c.contentType);
        EXPECT_EQ(response.mimeType, c.mimeType) << c.contentType;
        EXPECT_EQ(response.textEncodingName, c.charset) << c.contentType;
    }
}
