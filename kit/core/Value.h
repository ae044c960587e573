#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kit {

class ValueDictionary;

// A loosely typed value as the server and the platform hand them around: nil, a number (integer,
// double or boolean), a text, an array or a dictionary. Arrays and dictionaries are shared by
// reference: copies of a Value see each other's changes, like a mutable collection passed along.
// Use copy() for an independent deep copy.
class Value {
public:
    using Array = std::vector<Value>;
    using Dictionary = ValueDictionary;
    enum class Type {
        Nil,
        Integer,
        Double,
        Boolean,
        Text,
        Array,
        Dictionary,
    };

    Value() = default;
    Value(std::nullptr_t) { }
    Value(bool b)
        : m_data(b)
    {
    }
    template<std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
        Value(T i)
        : m_data(static_cast<int64_t>(i))
    {
    }
    Value(double d)
        : m_data(d)
    {
    }
    Value(float f)
        : m_data(static_cast<double>(f))
    {
    }
    Value(const char* s)
        : m_data(std::string(s ? s : ""))
    {
        if (!s)
            m_data = std::monostate {};
    }
    Value(std::string s)
        : m_data(std::move(s))
    {
    }
    Value(std::string_view s)
        : m_data(std::string(s))
    {
    }

    static Value array(Array items = {});
    static Value dictionary();
    static Value dictionary(Dictionary entries);

    // JSON, keeping null, number kinds, text and boolean apart. parseJson gives nullopt for
    // anything that is not a complete JSON document.
    static std::optional<Value> parseJson(std::string_view);
    std::string toJsonText() const;

    Type type() const;
    bool isNil() const { return std::holds_alternative<std::monostate>(m_data); }
    bool isNumber() const;
    bool isBoolean() const { return std::holds_alternative<bool>(m_data); }
    bool isText() const { return std::holds_alternative<std::string>(m_data); }
    bool isArray() const { return std::holds_alternative<std::shared_ptr<Array>>(m_data); }
    bool isDictionary() const { return std::holds_alternative<std::shared_ptr<Dictionary>>(m_data); }

    // The text if this is a text, else an empty text.
    const std::string& text() const;
    // What "%@" prints: numbers as decimal digits, booleans as 1 or 0, texts as themselves,
    // nil as "(null)", collections as JSON.
    std::string description() const;
    // Integer of a number, or of the leading digits of a numeric text (0 otherwise).
    int64_t integerValue() const;
    double doubleValue() const;
    bool boolValue() const;

    // Dictionary access. Reading an absent key, or reading from a non-dictionary, gives nil.
    Value operator[](const std::string& key) const;
    bool contains(const std::string& key) const;
    void set(const std::string& key, Value);
    void remove(const std::string& key);
    std::vector<std::string> keys() const;

    // Array access. Out of range gives nil.
    Value operator[](size_t index) const;
    Value at(size_t index) const { return (*this)[index]; }
    void append(Value);
    void removeAll();
    size_t count() const;

    // The underlying collections, shared; null when this is not one.
    std::shared_ptr<Array> arrayItems() const;
    std::shared_ptr<Dictionary> dictionaryEntries() const;

    Value copy() const;
    bool identical(const Value& other) const;
    bool operator==(const Value&) const;

private:
    std::variant<std::monostate, int64_t, double, bool, std::string, std::shared_ptr<Array>, std::shared_ptr<Dictionary>> m_data;
};

// The entries of a dictionary Value: keys unique and in byte order, as a map would keep them, in
// one sorted vector (a large reply's many small dictionaries cost their entries and little more).
// Inserting anywhere moves the later entries, and invalidates references and iterators.
class ValueDictionary {
public:
    using value_type = std::pair<std::string, Value>;
    using Entries = std::vector<value_type>;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    ValueDictionary() = default;
    // The first of keys that come twice is kept, as a map's initializer keeps it.
    ValueDictionary(std::initializer_list<value_type> entries)
        : ValueDictionary(Entries(entries), Keep::First)
    {
    }
    enum class Keep {
        First,
        Last,
    };
    // Entries in any order; of keys that come twice, the first or the last is kept.
    ValueDictionary(Entries entries, Keep keep);

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

    iterator find(std::string_view key);
    const_iterator find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != end(); }
    // Adds the entry unless the key is there already; the entry of the key either way.
    std::pair<iterator, bool> emplace(std::string key, Value value);
    Value& operator[](std::string_view key);
    size_t erase(std::string_view key);

    bool operator==(const ValueDictionary&) const = default;

private:
    iterator lowerBound(std::string_view key);
    Entries m_entries;
};

// printf-style formatting with "%@" for any Value; "%d", "%ld", "%zd", "%lu", "%f", "%s", "%x",
// widths and precisions as printf; "%%" is a percent sign.
std::string formatValues(std::string_view format, const std::vector<Value>& args);

template<typename... Args>
std::string format(std::string_view fmt, Args&&... args)
{
    return formatValues(fmt, std::vector<Value> { Value(std::forward<Args>(args))... });
}

// Lengths and cuts in UTF-16 code units over UTF-8 text. A cut never leaves half of a
// surrogate pair: a character that does not fit whole is dropped.
size_t utf16Length(std::string_view utf8);
std::string utf16Prefix(std::string_view utf8, size_t units);
std::string utf16Substring(std::string_view utf8, size_t from, size_t units = SIZE_MAX);
std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);
// Replaces invalid UTF-8 sequences with U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);
// Appends a code point (at most U+10FFFF) as UTF-8.
void appendUtf8(char32_t codePoint, std::string& out);

}
