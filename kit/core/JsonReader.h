#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/Value.h"

namespace kit {

// Reads a JSON text straight into Values in one pass, with no copy of the text and no index of
// it: the way for texts too large to hold twice. What it reads and what it refuses are what
// Value::parseJson's usual reading gives for the same text: a byte order mark may open the text,
// a key that comes twice keeps its last value, integers that fit 64 bits are integers and other
// numbers the nearest double (refused past the largest), texts are valid UTF-8 and no lone
// surrogate escape, nesting at most maximumDepth deep, nothing after the value but white space.
class JsonReader {
public:
    static constexpr size_t maximumDepth = 512;

    [[nodiscard]] static std::optional<Value> read(std::string_view text);

    // A number from its JSON text: an integer when it fits 64 bits, else the nearest double;
    // nothing for a number past the largest double or what the JSON grammar does not allow.
    [[nodiscard]] static std::optional<Value> numberFromText(std::string_view token);

private:
    explicit JsonReader(std::string_view text)
        : m_text(text)
    {
    }

    bool readValue(size_t depth, Value& out);
    bool readArray(size_t depth, Value& out);
    bool readObject(size_t depth, Value& out);
    bool readString(std::string& out);
    bool readNumber(Value& out);
    bool readLiteral(std::string_view word);
    void skipSpace();
    bool atEnd() const { return m_position >= m_text.size(); }
    char peek() const { return m_text[m_position]; }

    std::string_view m_text;
    size_t m_position { 0 };
    // Items of the arrays being read, innermost last: each array is built at its exact size once
    // it closes.
    std::vector<Value> m_items;
};

}
