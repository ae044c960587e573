/*
 * Builds and checks URL text: percent-escaping of whole addresses and of single components, form
 * bodies from dictionaries, joining a base with a server path, and finding the authority and host.
 * Every escaper runs through one byte loop that keeps the bytes a predicate accepts and writes the
 * rest as "%XX". The address escapers differ only in whether a valid existing escape is left alone
 * and whether brackets survive inside an IPv6 authority.
 */
#include "kit/net/Url.h"

#include <algorithm>

namespace kit::net {

namespace {

bool isAlphaNumeric(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isUnreserved(unsigned char c)
{
    return isAlphaNumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Characters that may stand in an address as they are: unreserved and reserved ones, less
// those that are "unwise" or delimit the address from its surroundings.
bool isLegalInAddress(unsigned char c)
{
    if (isUnreserved(c))
        return true;
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
        return true;
    default:
        return false;
    }
}

bool isHexDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Upper-case hex of the byte's two nibbles: byte 0xE4 gives "%E4", a space "%20".
void appendEscape(std::string& out, unsigned char c)
{
    static const char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 15];
}

enum class Escapes {
    Escape,
    Keep,
};

template<typename Keep>
std::string escapeWith(std::string_view text, Keep keep, Escapes escapes = Escapes::Escape)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // In Keep mode a "%" counts as an existing escape only with two hex digits after it: "%41"
        // is copied, while "%zz" and a trailing "%4" become "%25zz" and "%254". Only the "%" is
        // decided here; the digits after it pass as legal bytes.
        bool startsEscape = escapes == Escapes::Keep && c == '%' && i + 2 < text.size() && isHexDigit(static_cast<unsigned char>(text[i + 1]))
            && isHexDigit(static_cast<unsigned char>(text[i + 2]));
        if (startsEscape || keep(c))
            out += static_cast<char>(c);
        else
            appendEscape(out, c);
    }
    return out;
}

std::string lowercase(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Splits "scheme://authority..." and returns the authority, or nullopt-like empty on failure.
bool splitAuthority(std::string_view url, std::string_view& scheme, std::string_view& authority)
{
    auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0)
        return false;
    scheme = url.substr(0, colon);
    auto rest = url.substr(colon + 3);
    authority = rest.substr(0, rest.find_first_of("/?#"));
    return true;
}

std::string escapeAddressWith(std::string_view text, Escapes escapes)
{
    // The brackets of an IPv6 host stay: they are what delimits it.
    std::string_view scheme, authority;
    if (!splitAuthority(text, scheme, authority) || authority.find('[') == std::string_view::npos)
        return escapeWith(text, isLegalInAddress, escapes);
    size_t authorityEnd = static_cast<size_t>(authority.data() - text.data()) + authority.size();
    auto isLegalInAuthority = [](unsigned char c) { return c == '[' || c == ']' || isLegalInAddress(c); };
    return escapeWith(text.substr(0, authorityEnd), isLegalInAuthority, escapes) + escapeWith(text.substr(authorityEnd), isLegalInAddress, escapes);
}

}

std::string escapeAddress(std::string_view text)
{
    return escapeAddressWith(text, Escapes::Escape);
}

std::string escapeAddressOnce(std::string_view text)
{
    return escapeAddressWith(text, Escapes::Keep);
}

std::string escapeComponent(std::string_view text)
{
    return escapeWith(text, isUnreserved);
}

std::string formEncode(const Value& parameters)
{
    std::string out;
    auto entries = parameters.dictionaryEntries();
    if (!entries)
        return out;
    for (auto& [name, value] : *entries) {
        if (!out.empty())
            out += '&';
        out += escapeComponent(name);
        // A nil value writes only the escaped name, with no "=".
        if (!value.isNil()) {
            out += '=';
            out += escapeComponent(value.description());
        }
    }
    return out;
}

std::string joinUrl(std::string_view base, std::string_view path)
{
    std::string url(base);
    if (path.empty())
        return url;
    if (path.front() != '/')
        url += '/';
    url += path;
    return url;
}

bool isValidUrl(std::string_view text)
{
    std::string_view scheme, authority;
    if (!splitAuthority(text, scheme, authority))
        return false;
    auto lowerScheme = lowercase(scheme);
    if (lowerScheme != "http" && lowerScheme != "https")
        return false;
    size_t authorityBegin = static_cast<size_t>(authority.data() - text.data());
    size_t authorityEnd = authorityBegin + authority.size();
    bool inFragment = false;
    // Escapes are checked and skipped whole. The first "#" outside the authority opens the
    // fragment and is allowed, while any later "#" falls through to the character test and fails.
    // Brackets pass only inside the authority.
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        bool inAuthority = i >= authorityBegin && i < authorityEnd;
        if (c == '#' && !inAuthority && !inFragment) {
            inFragment = true;
            continue;
        }
        if ((c == '[' || c == ']') && inAuthority)
            continue;
        if (!isLegalInAddress(c))
            return false;
    }
    return !urlHost(text).empty();
}

std::string urlHost(std::string_view url)
{
    std::string_view scheme, authority;
    if (!splitAuthority(url, scheme, authority))
        return {};
    auto at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority = authority.substr(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos)
            return {};
        return std::string(authority.substr(1, close - 1));
    }
    return lowercase(authority.substr(0, authority.find(':')));
}

}
