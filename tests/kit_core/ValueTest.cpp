#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/core/Value.h"

using kit::Value;

TEST(Value, JsonKeepsKindsApart)
{
    auto v = Value::parseJson(R"({"id": 7, "rate": "3", "avg": 2.5, "ok": true, "teacher": null, "list": [1, "a"]})");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["id"].type(), Value::Type::Integer);
    EXPECT_EQ((*v)["rate"].type(), Value::Type::Text);
    EXPECT_EQ((*v)["avg"].type(), Value::Type::Double);
    EXPECT_EQ((*v)["ok"].type(), Value::Type::Boolean);
    EXPECT_TRUE((*v)["teacher"].isNil());
    EXPECT_TRUE((*v).contains("teacher"));
    EXPECT_FALSE((*v).contains("checker"));
    EXPECT_TRUE((*v)["checker"].isNil());
    EXPECT_EQ((*v)["list"].count(), 2u);

    for (const char* bad : { "", "{", "<html>oops</html>", "[1,]", "\xff\xfe" })
        EXPECT_FALSE(Value::parseJson(bad)) << bad;
    EXPECT_FALSE(Value::parseJson(std::string(200000, '[') + std::string(200000, ']')));
    EXPECT_TRUE(Value::parseJson(std::string(100, '[') + "\"]]\"" + std::string(100, ']')));
}

// What replies parsed to before they went through simdjson: nlohmann's reading, after a scan that
// refuses nesting deeper than 512.
std::optional<Value> parsedAsBefore(const std::string& text)
{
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
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    return Value::fromJson(j);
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
        "[\"\\\"]\"]",
        std::string(512, '[') + std::string(512, ']'),
        std::string(513, '[') + std::string(513, ']'),
        std::string(511, '[') + "{\"k\": 1}" + std::string(511, ']'),
        std::string(512, '[') + "{\"k\": 1}" + std::string(512, ']'),
    };
    // Texts of 4 MiB or more take another way (built straight from a one-pass parse): the same
    // texts followed by white space read the same there.
    const std::string largePadding(size_t(4) << 20, ' ');
    for (const std::string& text : cases) {
        for (bool large : { false, true }) {
            SCOPED_TRACE((text.size() > 60 ? text.substr(0, 60) + "..." : text) + (large ? " (large)" : ""));
            auto now = Value::parseJson(large ? text + largePadding : text);
            auto before = parsedAsBefore(text);
            ASSERT_EQ(now.has_value(), before.has_value());
            if (now) {
                EXPECT_EQ(now->toJsonText(), before->toJsonText());
                EXPECT_EQ(now->type(), before->type());
            }
        }
    }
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
    dic.remove("b");
    dic.remove("absent");
    EXPECT_EQ(dic.keys(), (std::vector<std::string> { "", "B", "a", "c" }));
    EXPECT_EQ(dic.toJsonText(), R"({"":null,"B":true,"a":4,"c":"x"})");
    EXPECT_TRUE(dic.contains(""));
    EXPECT_FALSE(dic.contains("b"));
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
    EXPECT_EQ(dictionary.description(), list[0].description());
}
