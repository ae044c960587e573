/*
 * Parses JSON text into a Value by recursive descent. read strips a byte order mark, reads one
 * value and then accepts only whitespace, so "1 2" fails. readValue dispatches on the first
 * character to the array, object, string, literal or number reader. Each reader advances
 * m_position and returns false on any error, which unwinds the whole parse to nullopt. Array items
 * wait on the shared m_items stack until their array closes. Strings must be well-formed UTF-8
 * with valid escapes. Numbers take a fast integer path or a full grammar check in numberFromText.
 */
#include "kit/core/JsonReader.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace kit {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length of the well-formed UTF-8 character of more than one byte at `i`, or 0: no overlong
// forms, no surrogates, nothing past U+10FFFF.
size_t utf8CharacterLength(std::string_view s, size_t i)
{
    // Returns false past the end of the input, so a truncated character gives length 0.
    auto continues = [&](size_t k, unsigned char low = 0x80, unsigned char high = 0xBF) {
        if (i + k >= s.size())
            return false;
        auto b = static_cast<unsigned char>(s[i + k]);
        return b >= low && b <= high;
    };
    auto lead = static_cast<unsigned char>(s[i]);
    // Leads 0xC0 and 0xC1 are excluded because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After 0xE0 the second byte must be at least 0xA0, which excludes overlong forms. After
        // 0xED it must be at most 0x9F, so ED A0 80, which would encode U+D800, is refused as a
        // surrogate.
        unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continues(1, low, high) && continues(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After 0xF0 the second byte must be at least 0x90, which excludes overlong forms. After
        // 0xF4 it must be at most 0x8F, which keeps the value at or below U+10FFFF. Leads from
        // 0xF5 up fall through to 0.
        unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

}

std::optional<Value> JsonReader::read(std::string_view text)
{
    // A byte order mark may open a reply.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    JsonReader reader(text);
    Value value;
    if (!reader.readValue(0, value))
        return std::nullopt;
    reader.skipSpace();
    if (!reader.atEnd())
        return std::nullopt;
    return value;
}

void JsonReader::skipSpace()
{
    while (!atEnd()) {
        char c = peek();
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return;
        ++m_position;
    }
}

bool JsonReader::readValue(size_t depth, Value& out)
{
    skipSpace();
    if (atEnd())
        return false;
    // Any other character, including stray punctuation, goes to readNumber, which rejects it.
    switch (peek()) {
    case '[':
        return readArray(depth, out);
    case '{':
        return readObject(depth, out);
    case '"': {
        std::string text;
        if (!readString(text))
            return false;
        out = Value(std::move(text));
        return true;
    }
    case 't':
        // out is set before the word is checked; when the check fails, the whole parse fails and
        // the value is never used.
        out = Value(true);
        return readLiteral("true");
    case 'f':
        out = Value(false);
        return readLiteral("false");
    case 'n':
        out = Value();
        return readLiteral("null");
    default:
        return readNumber(out);
    }
}

bool JsonReader::readLiteral(std::string_view word)
{
    // substr stops at the end of the text, so a truncated "tru" just compares unequal.
    if (m_text.substr(m_position, word.size()) != word)
        return false;
    m_position += word.size();
    return true;
}

bool JsonReader::readArray(size_t depth, Value& out)
{
    // depth is raised before the check, so with maximumDepth N, N nested containers parse and N+1
    // fail.
    if (++depth > maximumDepth)
        return false;
    ++m_position;
    // This array's items start at index first on the shared stack. A nested array pushes above
    // them and removes its own before returning, so at the close, everything from first upward
    // belongs here.
    size_t first = m_items.size();
    skipSpace();
    if (!atEnd() && peek() == ']') {
        ++m_position;
        out = Value::array();
        return true;
    }
    for (;;) {
        Value item;
        if (!readValue(depth, item))
            return false;
        m_items.push_back(std::move(item));
        skipSpace();
        if (atEnd())
            return false;
        // After each item the next character must be ']' or ','. "[1,]" fails because readValue
        // then meets ']'.
        char c = m_text[m_position++];
        if (c == ']')
            break;
        if (c != ',')
            return false;
    }
    auto begin = m_items.begin() + static_cast<ptrdiff_t>(first);
    Value::Array items(std::make_move_iterator(begin), std::make_move_iterator(m_items.end()));
    m_items.erase(begin, m_items.end());
    out = Value::array(std::move(items));
    return true;
}

bool JsonReader::readObject(size_t depth, Value& out)
{
    if (++depth > maximumDepth)
        return false;
    ++m_position;
    // Grown as the fields come: the dictionary gives the spare room back once it has sorted them.
    ValueDictionary::Entries entries;
    skipSpace();
    if (!atEnd() && peek() == '}') {
        ++m_position;
        out = Value::dictionary();
        return true;
    }
    for (;;) {
        skipSpace();
        // Every field, including one after a comma, must start with a quoted key.
        if (atEnd() || peek() != '"')
            return false;
        std::string key;
        if (!readString(key))
            return false;
        skipSpace();
        if (atEnd() || peek() != ':')
            return false;
        ++m_position;
        Value item;
        if (!readValue(depth, item))
            return false;
        entries.emplace_back(std::move(key), std::move(item));
        skipSpace();
        if (atEnd())
            return false;
        char c = m_text[m_position++];
        if (c == '}')
            break;
        if (c != ',')
            return false;
    }
    // Of a key that comes twice, the last value is kept.
    out = Value::dictionary(ValueDictionary(std::move(entries), ValueDictionary::Keep::Last));
    return true;
}

bool JsonReader::readString(std::string& out)
{
    ++m_position;
    // run marks the start of plain bytes that are copied in one piece by flush, only when an
    // escape or the closing quote is reached.
    size_t run = m_position;
    auto flush = [&] { out.append(m_text.substr(run, m_position - run)); };
    for (;;) {
        if (atEnd())
            return false;
        auto c = static_cast<unsigned char>(peek());
        if (c == '"') {
            flush();
            ++m_position;
            return true;
        }
        // Control characters below 0x20 must be escaped; a raw one ends the parse.
        if (c < 0x20)
            return false;
        if (c < 0x80 && c != '\\') {
            ++m_position;
            continue;
        }
        if (c >= 0x80) {
            size_t length = utf8CharacterLength(m_text, m_position);
            if (length == 0)
                return false;
            m_position += length;
            continue;
        }
        flush();
        // A backslash at the very end of the input fails.
        if (++m_position >= m_text.size())
            return false;
        char escape = m_text[m_position++];
        switch (escape) {
        case '"':
        case '\\':
        case '/': out += escape; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            // Builds a code unit from four hex digits: "00e9" gives 0xE9.
            auto hex4 = [&](char32_t& unit) {
                if (m_text.size() - m_position < 4)
                    return false;
                unit = 0;
                for (int k = 0; k < 4; ++k) {
                    int digit = hexDigit(m_text[m_position++]);
                    if (digit < 0)
                        return false;
                    unit = unit << 4 | char32_t(digit);
                }
                return true;
            };
            char32_t cp = 0;
            if (!hex4(cp))
                return false;
            // A low surrogate with no high one before it is refused.
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                return false;
            // A high surrogate is refused unless a low one follows at once.
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                char32_t low = 0;
                if (m_text.substr(m_position, 2) != "\\u")
                    return false;
                m_position += 2;
                if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(cp, out);
            break;
        }
        default:
            return false;
        }
        // Plain bytes after the escape start a new run.
        run = m_position;
    }
}

// The scan takes an optional sign, digits, a fraction and an exponent without checking that each
// part has digits. numberFromText applies the strict grammar whenever the fast path does not, so a
// lone "-" fails there.
bool JsonReader::readNumber(Value& out)
{
    size_t start = m_position;
    bool negative = !atEnd() && peek() == '-';
    if (negative)
        ++m_position;
    size_t integerStart = m_position;
    uint64_t magnitude = 0;
    // magnitude can wrap for very long digit runs, but it is only used when there are at most 18
    // digits.
    while (!atEnd() && isDigit(peek()))
        magnitude = magnitude * 10 + uint64_t(m_text[m_position++] - '0');
    size_t integerDigits = m_position - integerStart;
    bool integral = true;
    auto skipDigits = [&] {
        size_t from = m_position;
        while (!atEnd() && isDigit(peek()))
            ++m_position;
        return m_position - from;
    };
    if (!atEnd() && peek() == '.') {
        ++m_position;
        skipDigits();
        integral = false;
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
        ++m_position;
        if (!atEnd() && (peek() == '+' || peek() == '-'))
            ++m_position;
        skipDigits();
        integral = false;
    }
    // Up to 18 digits always fit: the common integer needs no second look.
    if (integral && integerDigits > 0 && integerDigits <= 18 && (integerDigits == 1 || m_text[integerStart] != '0')) {
        auto whole = static_cast<int64_t>(magnitude);
        out = Value(negative ? -whole : whole);
        return true;
    }
    auto number = numberFromText(m_text.substr(start, m_position - start));
    if (!number)
        return false;
    out = std::move(*number);
    return true;
}

std::optional<Value> JsonReader::numberFromText(std::string_view token)
{
    size_t i = 0;
    auto digits = [&] {
        size_t from = i;
        while (i < token.size() && isDigit(token[i]))
            ++i;
        return i - from;
    };
    if (i < token.size() && token[i] == '-')
        ++i;
    size_t intStart = i;
    size_t intDigits = digits();
    // Leading zeros are refused: "01" fails, while "0" and "0.5" pass.
    if (intDigits == 0 || (intDigits > 1 && token[intStart] == '0'))
        return std::nullopt;
    bool integral = true;
    if (i < token.size() && token[i] == '.') {
        ++i;
        if (digits() == 0)
            return std::nullopt;
        integral = false;
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (digits() == 0)
            return std::nullopt;
        integral = false;
    }
    if (i != token.size())
        return std::nullopt;
    // Integers of 19 or more digits try int64 first. 9223372036854775807 fits, while
    // 9223372036854775808 is out of range and becomes a double.
    if (integral) {
        int64_t whole = 0;
        auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), whole);
        if (error == std::errc() && end == token.data() + token.size())
            return Value(whole);
    }
    // strtod in the C locale: the decimal point is always '.'.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    std::string copy(token);
    double d = strtod_l(copy.c_str(), nullptr, cLocale);
    // A value too large for a double, such as 1e400, becomes infinite and is refused.
    if (!std::isfinite(d))
        return std::nullopt;
    return Value(d);
}

}
