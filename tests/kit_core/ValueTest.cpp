/*
 * Tests kit::Value: reading and writing JSON, formatting through kit::format, integer conversion,
 * shared collections, dictionary key order, and the UTF-8 and UTF-16 helpers. Two reference paths
 * stand beside it. parsedAsBefore reads a text with nlohmann after a nesting-depth scan and
 * converts the result through fromNlohmann; toNlohmann turns a Value into an nlohmann document
 * whose dump() is the expected JSON text. The comparison tests feed the same inputs to
 * Value::parseJson and to these references, including texts padded past 4 MiB, and require the
 * same acceptance, type and JSON text. A fixed-seed xorshift generator drives the test that
 * doubles read back exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "kit/core/Value.h"

using kit::Value;

TEST(Value, JsonKeepsKindsApart)
{
    // "3" is given as a string, so it must stay Text and not become an Integer.
    auto v = Value::parseJson(R"({"id": 7, "rate": "3", "avg": 2.5, "ok": true, "teacher": null, "list": [1, "a"]})");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["id"].type(), Value::Type::Integer);
    EXPECT_EQ((*v)["rate"].type(), Value::Type::Text);
    EXPECT_EQ((*v)["avg"].type(), Value::Type::Double);
    EXPECT_EQ((*v)["ok"].type(), Value::Type::Boolean);
    EXPECT_TRUE((*v)["teacher"].isNil());
    // A key present with null and a key that is absent both read as nil through operator[]; only
    // contains tells them apart.
    EXPECT_TRUE((*v).contains("teacher"));
    EXPECT_FALSE((*v).contains("checker"));
    EXPECT_TRUE((*v)["checker"].isNil());
    EXPECT_EQ((*v)["list"].count(), 2u);

    // Refused inputs include empty text, an unclosed object, markup, a trailing comma and invalid
    // bytes.
    for (const char* bad : { "", "{", "<html>oops</html>", "[1,]", "\xff\xfe" })
        EXPECT_FALSE(Value::parseJson(bad)) << bad;
    // 200000 levels of nesting must be refused. 100 levels with brackets inside a string are
    // accepted, because brackets within strings do not add depth.
    EXPECT_FALSE(Value::parseJson(std::string(200000, '[') + std::string(200000, ']')));
    EXPECT_TRUE(Value::parseJson(std::string(100, '[') + "\"]]\"" + std::string(100, ']')));
}

// A value as nlohmann reads it, keeping null, number kinds, text and boolean apart; integers past
// 64 bits are doubles.
Value fromNlohmann(const nlohmann::json& j)
{
    switch (j.type()) {
    case nlohmann::json::value_t::boolean:
        return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return Value(j.get<int64_t>());
    // Values above INT64_MAX become doubles. For example 9223372036854775808 is read as a double,
    // while 9223372036854775807 stays an Integer.
    case nlohmann::json::value_t::number_unsigned: {
        auto u = j.get<uint64_t>();
        return u > static_cast<uint64_t>(INT64_MAX) ? Value(static_cast<double>(u)) : Value(static_cast<int64_t>(u));
    }
    case nlohmann::json::value_t::number_float:
        return Value(j.get<double>());
    case nlohmann::json::value_t::string:
        return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
        auto items = Value::array();
        for (auto& item : j)
            items.append(fromNlohmann(item));
        return items;
    }
    case nlohmann::json::value_t::object: {
        auto entries = Value::dictionary();
        for (auto& [key, item] : j.items())
            entries.set(key, fromNlohmann(item));
        return entries;
    }
    // Covers null, and any other kind with no case above; all of these become a nil Value.
    default:
        return {};
    }
}

// The same value as an nlohmann document, texts and keys made valid UTF-8 first.
nlohmann::json toNlohmann(const Value& v)
{
    switch (v.type()) {
    case Value::Type::Nil:
        return nullptr;
    case Value::Type::Integer:
        return v.integerValue();
    case Value::Type::Double:
        return v.doubleValue();
    case Value::Type::Boolean:
        return v.boolValue();
    case Value::Type::Text:
        // dump() throws on invalid UTF-8, so texts are sanitised first, as Value's own JSON output
        // does.
        return kit::sanitizeUtf8(v.text());
    case Value::Type::Array: {
        auto out = nlohmann::json::array();
        for (auto& item : *v.arrayItems())
            out.push_back(toNlohmann(item));
        return out;
    }
    case Value::Type::Dictionary: {
        auto out = nlohmann::json::object();
        for (auto& [key, item] : *v.dictionaryEntries())
            out[kit::sanitizeUtf8(key)] = toNlohmann(item);
        return out;
    }
    }
    // Reached only for a type outside the listed kinds; it then gives JSON null.
    return nullptr;
}

// What replies parsed to before they went through simdjson: nlohmann's reading, after a scan that
// refuses nesting deeper than 512.
std::optional<Value> parsedAsBefore(const std::string& text)
{
    // Depth is counted only outside strings. A backslash skips the next character, so an escaped
    // quote does not end a string.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if ((c == '[' || c == '{') && ++depth > 512) {
            return std::nullopt;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    // With exceptions off, a parse error gives a discarded value instead of throwing.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    return fromNlohmann(j);
}

TEST(Value, JsonReadsAndRefusesWhatItDidBefore)
{
    const std::string cases[] = {
        R"({"a": 1, "a": "two"})",
        R"({"b": 1, "a": 2, "b": 3, "a": {"x": 4, "x": null}, "c": 0, "b": [5]})",
        R"({"z": 1, "a": [true, false, null], "m": {"": 0}})",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "123456789012345678901234567890",
        "1e400",
        "-1e-400",
        "-0",
        "0.0",
        "1E2",
        "-1.5e-3",
        "01",
        "1.",
        ".5",
        "+1",
        "NaN",
        "Infinity",
        "\xEF\xBB\xBF{}",
        R"("\u00e9\ud83d\ude00 \u0000 \n")",
        R"("\ud800")",
        R"("\udc00x")",
        "\"\xc3\x28\"",
        "\"\xed\xa0\x80\"",
        "\"a\tb\"",
        "[1,]",
        "{\"a\":1,}",
        "/* note */ {}",
        "{} x",
        "{}{}",
        " \n\t[ 1 , 2 ] \r\n",
        "",
        "   ",
        "null",
        "true",
        "\"text\"",
        "null x",
        "\"text\" 1",
        "1 2",
        "true false",
        "1e400 1",
        "[1e400, 2]",
        "[1e400 2]",
        "{\"a\": 123456789012345678901234567890, \"b\": [-1e-400, 01]}",
        "{\"a\": 123456789012345678901234567890, \"b\": [-1e-400, 1]}",
        "{\"a\": 1e400, \"b\": tru}",
        "[1e400, \"\\ud800\"]",
        "[1e400, \"\\u00e9\", {\"k\\n\": -0}]",
        "[12345678901234567890123.5, 123456789012345678901234567890]",
        "[[1, [2, 3], 4], [], [[5]], {\"a\": [6, {\"b\": [7], \"c\": {}}]}, 8]",
        "[1.5e300, 6666666666666666666666666666666666666666666666666666666666666666666666666666666666666666.25, 1e400]",
        "\"\\ud800\" 1e400",
        "[\"\\\"]\"]",
        std::string(512, '[') + std::string(512, ']'),
        std::string(513, '[') + std::string(513, ']'),
        std::string(511, '[') + "{\"k\": 1}" + std::string(511, ']'),
        std::string(512, '[') + "{\"k\": 1}" + std::string(512, ']'),
        std::string(1000000, '['),
        [] {
            std::string text;
            // Nests 512 objects, each opened with a key, so the depth is exactly at the limit; the
            // next case uses 513 to go past it.
            for (int i = 0; i < 512; ++i)
                text += "{\"a\":";
            return text + "1" + std::string(512, '}');
        }(),
        [] {
            std::string text;
            for (int i = 0; i < 513; ++i)
                text += "{\"a\":";
            return text + "1" + std::string(513, '}');
        }(),
        R"(["\"\\\/\b\f\n\r\t", "\u0041\u00E9\u4e2D\uFFFF\uD83D\uDE00", "\u0000"])",
        R"({"\u006b": 1, "k": 2, "\n": "\u00e9"})",
        R"("\x")",
        R"("\u12")",
        R"("\u12G4")",
        R"("\ud800\u0041")",
        R"("\ud800\ud800")",
        R"("\ud800\")",
        R"("\udbff\udfff")",
        R"("\ud83d\ude00\ude00")",
        "\"abc",
        "\"\\",
        "\"\xf0\x9f\x98\x80\xe6\x98\x8e\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xe0\x80\xaf\"",
        "\"\xc0\xaf\"",
        "\"\xf0\x9f\x98\"",
        "{\"k\xff\": 1}",
        "{\"k\x01\": 1}",
        "\"\x7f\"",
        std::string("[\"a\"\0]", 6),
        std::string("\"a\0\"", 4),
        "tru",
        "nul",
        "falsey",
        "[true,false,null]",
        "[truefalse]",
        "-",
        "-01",
        "-a",
        "1.5.3",
        "1e5e5",
        "1e+",
        "0e999999999999999999",
        "1.0e-99999999999999999999",
        "0.1e1",
        "123456789012345678",
        "1234567890123456789",
        "-1234567890123456789",
        "4.9406564584124654e-324",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "[1,2]]",
        "{\"a\" 1}",
        "{\"a\":1 \"b\":2}",
        "{1: 2}",
        "{\"a\":}",
        "[,1]",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "1",
        "\xEF\xBB 1",
        "\x0c"
        "1",
    };
    // Texts of 4 MiB or more take another way (built straight from a one-pass parse): the same
    // texts followed by white space read the same there.
    const std::string largePadding(size_t(4) << 20, ' ');
    // Each text is read twice by parseJson, as it is and with 4 MiB of trailing spaces. Both
    // readings are compared with the reference reading of the plain text.
    for (const std::string& text : cases) {
        for (bool large : { false, true }) {
            SCOPED_TRACE((text.size() > 60 ? text.substr(0, 60) + "..." : text) + (large ? " (large)" : ""));
            auto now = Value::parseJson(large ? text + largePadding : text);
            auto before = parsedAsBefore(text);
            // Both must accept or both must refuse. When they accept, the JSON text and the
            // top-level type must match too.
            ASSERT_EQ(now.has_value(), before.has_value());
            if (now) {
                EXPECT_EQ(now->toJsonText(), before->toJsonText());
                EXPECT_EQ(now->type(), before->type());
            }
        }
    }
}

// A reply past 4 MiB, read in one pass, holds what each of its records reads as alone.
TEST(Value, LargeReplyReadsAsItsRecordsDo)
{
    const std::string records[] = {
        R"({"id": 1, "title": "\u5e8a\u524d \"x\"", "avg": 2.5, "rate": "3", "ok": true, "teacher": null, "tags": [1, [2, "b"], {}]})",
        R"({"id": 9223372036854775807, "big": 123456789012345678901234567890, "small": -1e-400, "id": 2, "nested": {"k": [[], [{}]]}})",
        "{\"name\": \"\xe6\x98\x8e\xf0\x9f\x98\x80\", \"list\": [true, false, null, -0, 0.0, 1E2]}",
    };
    std::string text = "[";
    size_t count = 0;
    // Records are added in turn until the text reaches 4 MiB, so the last record may be a partial
    // cycle of the three.
    while (text.size() < (size_t(4) << 20)) {
        if (count)
            text += ",\n";
        text += records[count++ % std::size(records)];
    }
    text += "]";
    auto large = Value::parseJson(text);
    ASSERT_TRUE(large);
    ASSERT_EQ(large->count(), count);
    for (size_t i = 0; i < std::size(records); ++i) {
        auto alone = Value::parseJson(records[i]);
        ASSERT_TRUE(alone) << records[i];
        // Element k holds record k % 3, so each record is checked at every place it was put.
        for (size_t k = i; k < count; k += std::size(records))
            ASSERT_EQ((*large)[k].toJsonText(), alone->toJsonText()) << k;
    }
    // Turning the closing bracket into a comma leaves an unclosed array with a trailing comma,
    // which the large path must refuse as well.
    text.back() = ',';
    EXPECT_FALSE(Value::parseJson(text));
}

TEST(Value, FormatPrintsLikeThePlatform)
{
    struct Case {
        std::string expected;
        std::string actual;
    } cases[] = {
        { "7", kit::format("%@", 7) },
        { "2.5", kit::format("%@", 2.5) },
        { "3", kit::format("%@", 3.0) },
        { "1 0", kit::format("%@ %@", true, false) },
        { "abc", kit::format("%@", "abc") },
        { "(null)", kit::format("%@", Value()) },
        { "http://h/api/a.json?grade_id=2&page=3", kit::format("%@/api/a.json?grade_id=%@&page=%ld", "http://h", "2", 3) },
        { "12 -4 5", kit::format("%ld %zd %d", 12, -4, Value("5")) },
        { "100%", kit::format("100%%") },
        { "07", kit::format("%02d", 7) },
    };
    for (auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(Value, IntegerValueOfNumbersAndTexts)
{
    struct Case {
        Value v;
        int64_t expected;
    } cases[] = {
        { Value(42), 42 },
        { Value(4.9), 4 },
        { Value(true), 1 },
        { Value("17"), 17 },
        { Value("  -3abc"), -3 },
        { Value("abc"), 0 },
        { Value(), 0 },
        { Value::array(), 0 },
    };
    for (auto& c : cases)
        EXPECT_EQ(c.v.integerValue(), c.expected) << c.v.description();
}

TEST(Value, CollectionsAreSharedByReference)
{
    auto dic = Value::dictionary();
    // Plain copies of a Value share one dictionary, so the change made through alias shows in dic.
    // copy() makes a separate dictionary.
    Value alias = dic;
    alias.set("student_id", 5);
    EXPECT_EQ(dic["student_id"].integerValue(), 5);

    auto copy = dic.copy();
    copy.set("student_id", 6);
    EXPECT_EQ(dic["student_id"].integerValue(), 5);
    EXPECT_TRUE(alias.identical(dic));
    EXPECT_FALSE(copy.identical(dic));
}

TEST(Value, DictionaryKeepsItsKeysInOrderThroughEdits)
{
    // As a map: the first of a key given twice, keys in byte order whatever the order of edits.
    auto dic = Value::dictionary({ { "b", 1 }, { "a", 2 }, { "b", 3 } });
    EXPECT_EQ(dic["b"], Value(1));
    dic.set("c", "x");
    dic.set("B", true);
    dic.set("", Value());
    dic.set("a", 4);
    // Removing a key that is absent is allowed and changes nothing.
    dic.remove("b");
    dic.remove("absent");
    // Byte order puts "" first, and "B" before "a" because upper-case letters have lower byte
    // values.
    EXPECT_EQ(dic.keys(), (std::vector<std::string> { "", "B", "a", "c" }));
    EXPECT_EQ(dic.toJsonText(), R"({"":null,"B":true,"a":4,"c":"x"})");
    EXPECT_TRUE(dic.contains(""));
    EXPECT_FALSE(dic.contains("b"));
    // Equality compares contents: other differs from dic only until it gains the "" key.
    EXPECT_EQ(dic.copy(), dic);
    auto other = Value::dictionary({ { "c", "x" }, { "a", 4 }, { "B", true } });
    EXPECT_NE(other, dic);
    other.set("", Value());
    EXPECT_EQ(other, dic);
}

TEST(Value, Utf16LengthsAndCuts)
{
    const std::string poem = "床前明月光"; // 5 units
    const std::string emoji = "a😀b"; // 1 + 2 + 1 units
    EXPECT_EQ(kit::utf16Length(poem), 5u);
    EXPECT_EQ(kit::utf16Length(emoji), 4u);
    EXPECT_EQ(kit::utf16Prefix(poem, 3), "床前明");
    EXPECT_EQ(kit::utf16Prefix(emoji, 2), "a"); // never half a surrogate pair
    EXPECT_EQ(kit::utf16Prefix(emoji, 3), "a😀");
    EXPECT_EQ(kit::utf16Substring(poem, 2), "明月光");
    EXPECT_EQ(kit::fromUtf16(kit::toUtf16(emoji)), emoji);
    EXPECT_EQ(kit::sanitizeUtf8("ok\xff"), "ok\xEF\xBF\xBD");
    // Bytes F5 to FF never begin a character, whatever follows them.
    EXPECT_EQ(kit::sanitizeUtf8("\xff\xa7\xa7"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(kit::sanitizeUtf8("\xf5\x80\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // As with sanitizeUtf8 above, each byte that cannot begin a character counts on its own,
    // giving one unit per byte.
    EXPECT_EQ(kit::utf16Length("\xf8\x88\x80"), 3u);
}

// Texts read from a property list on disk may hold any bytes, in keys as in values.
TEST(Value, JsonTextOfInvalidUtf8KeysAndValuesIsValid)
{
    kit::Value dictionary = kit::Value::dictionary();
    dictionary.set("na\xffme", kit::Value("v\xfe"));
    kit::Value list = kit::Value::array();
    list.append(dictionary);
    EXPECT_EQ(list.toJsonText(), "[{\"na\xEF\xBF\xBDme\":\"v\xEF\xBF\xBD\"}]");
    // The dictionary reached through the list describes the same as the one held directly, so
    // append kept its contents whole.
    EXPECT_EQ(dictionary.description(), list[0].description());
}

// The JSON text of a value is byte for byte what nlohmann writes for it: number forms, escapes,
// key order, and keys that meet once made valid UTF-8.
TEST(Value, JsonTextIsWhatNlohmannWrites)
{
    // The doubles cover signed zero, the change between plain and exponent forms, subnormals and
    // extremes, 2^53 + 1, and NaN and the infinities, which nlohmann writes as null.
    const double doubles[] = { 0.0, -0.0, 1.0, -1.0, 0.1, 2.5, 1e15, 1e16, 123456789012345.6, 1234567890123456.0,
        1e-4, 1e-5, 0.00012345, 1.5e-7, 1e100, -1e-300, 5e-324, 1.7976931348623157e308, 2.2250738585072014e-308,
        3.0e21, 1.0 / 3, 100.0, 9007199254740993.0, std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    std::vector<Value> values;
    for (double d : doubles)
        values.emplace_back(d);
    // Covers every byte from 0 to 127, so the escaping of each control character and of the quote
    // and backslash is compared.
    std::string controls;
    for (int c = 0; c < 0x80; ++c)
        controls += char(c);
    values.push_back(Value(controls));
    values.push_back(Value(INT64_MIN));
    values.push_back(Value(INT64_MAX));
    auto list = Value::array();
    for (const Value& item : { Value(), Value(true), Value(false), Value("é😀"), Value::array() })
        list.append(item);
    values.push_back(list);
    auto keys = Value::dictionary();
    // The first four keys all become "a" U+FFFD: the last of them in byte order wins. "\xc3" becomes
    // U+FFFD, which sorts after the Cyrillic letter that came after it.
    keys.set("a\xff", 1);
    keys.set("a\xfe", 2);
    keys.set("a\xef\xbf\xbd", 3);
    keys.set("a\xef", 4);
    keys.set("b", Value::dictionary());
    keys.set("\xc3", 5);
    keys.set("\xd0\x90", 6);
    auto inner = Value::array();
    inner.append(1.5);
    keys.set("\x01\"\\", inner);
    values.push_back(keys);
    // The expected text is whatever nlohmann dumps for the same value after toNlohmann.
    for (const Value& v : values)
        EXPECT_EQ(v.toJsonText(), toNlohmann(v).dump()) << v.description();
}

// Significant digits of a JSON number text: no sign, point, exponent, nor leading or trailing zeros.
size_t significantDigits(std::string text)
{
    // For example "-0.00120e5" loses its exponent to give "-0.00120", loses its sign and point to
    // give "000120", and loses its leading and trailing zeros to give "12": 2 digits.
    text = text.substr(0, text.find_first_of("eE"));
    std::erase(text, '-');
    std::erase(text, '.');
    // find_first_not_of gives npos when the text is all zeros; the min clamps it, so "0.0" ends up
    // empty with 0 digits.
    text.erase(0, std::min(text.find_first_not_of('0'), text.size()));
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    return text.size();
}

// Any double is written with the fewest digits that read back as the same double. nlohmann writes
// the same but for a few doubles, where it writes more digits (0.0058945 as 0.0058945000000000004)
// or, of 17 digits, another last one.
TEST(Value, JsonTextOfAnyDoubleIsTheShortestThatReadsBack)
{
    // A fixed-seed xorshift generator, so every run tests the same values.
    uint64_t state = 0x2545F4914F6CDD1Du;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // Every bit pattern, and decimals of up to 15 digits as replies carry them.
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = next();
        double d;
        // Random bits reinterpreted as a double reach every exponent, subnormals and NaNs.
        std::memcpy(&d, &bits, sizeof d);
        // The decimal has 1 to 15 digits, fewer if the random number is shorter, and is scaled by
        // an exponent from -20 to 19.
        std::string decimal = std::to_string(next() % 1000000000000000u).substr(0, next() % 15 + 1);
        std::string decimalText = "0." + decimal + "e" + std::to_string(int(next() % 40) - 20);
        for (double value : { d, std::strtod(decimalText.c_str(), nullptr) }) {
            // NaN and the infinities are skipped, because no JSON number text reads back as them.
            if (!std::isfinite(value))
                continue;
            std::string text = Value(value).toJsonText();
            double back = std::strtod(text.c_str(), nullptr);
            // The comparison is on bits, so -0.0 must keep its sign.
            EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
            EXPECT_LE(text.size(), nlohmann::json(value).dump().size()) << text;
            // For the decimal value, the text must use no more significant digits than the decimal
            // it was read from. For example, a value read from "0.15e1" must not come out as
            // 1.5000000000000002.
            if (value != d) {
                EXPECT_LE(significantDigits(text), significantDigits(decimal)) << decimalText << " as " << text;
            }
        }
    }
}
