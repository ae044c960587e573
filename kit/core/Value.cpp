/*
 * Value holds one of seven kinds in a variant (nil, integer, double, boolean, text, array and
 * dictionary), and every accessor answers for every kind through lenient conversion. Arrays and
 * dictionaries are held by shared_ptr: identical() compares them by pointer, and copy() builds new
 * ones all the way down. ValueDictionary keeps its entries in a vector sorted by key and finds
 * them by binary search. JSON is read through simdjson's document walked into Values, or through
 * JsonReader for large texts, numbers simdjson refuses, or a parser that could not allocate; it is
 * written by appendJson. The file also holds printf-like formatting over Values, and UTF-8 and
 * UTF-16 helpers that replace bad sequences with U+FFFD.
 */
#include "kit/core/Value.h"

#include "kit/core/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <simdjson.h>

namespace kit {

namespace {

const std::string& emptyText()
{
    static const std::string empty;
    return empty;
}

// Gives the shortest to_chars form, with words for NaN and the infinities; description() uses it
// for doubles.
std::string numberText(double d)
{
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d > 0 ? "inf" : "-inf";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}

// Reads an optional sign and decimal digits after leading white space, stopping at the first other
// character, and saturates past 64 bits: "12abc" gives 12, "abc" gives 0, and twenty nines give
// INT64_MAX (or INT64_MIN with a minus sign).
int64_t leadingInteger(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int digit = s[i] - '0';
        // The check comes before the multiply, so value never overflows.
        if (value > (INT64_MAX - digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}

Value Value::array(Array items)
{
    Value v;
    v.m_data = std::make_shared<Array>(std::move(items));
    return v;
}

// Sorts entries stably by key, so equal keys stay in input order, and then keeps one entry per
// key: the first one, or with Keep::Last the first entry carrying the last value.
ValueDictionary::ValueDictionary(Entries entries, Keep keep)
    : m_entries(std::move(entries))
{
    auto byKey = [](const value_type& a, const value_type& b) { return a.first < b.first; };
    // A reply's dictionaries are small: sorted in place, without stable_sort's buffer.
    if (m_entries.size() <= 32) {
        // This is a binary insertion sort: each entry is rotated to just after the equal keys
        // already placed, which keeps it stable, so keys b, a, b become a, b, b with the two b's
        // in input order.
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            std::rotate(std::upper_bound(m_entries.begin(), it, *it, byKey), it, it + 1);
    } else {
        std::stable_sort(m_entries.begin(), m_entries.end(), byKey);
    }
    if (keep == Keep::Last) {
        // The last of equal keys is moved onto the first, which unique keeps.
        for (size_t i = 1; i < m_entries.size(); ++i) {
            // For keys a, a, a with values 1, 2, 3, the inner loop moves 2 and then 3 onto the
            // first entry, leaving the others emptied for unique to remove.
            size_t first = i - 1;
            while (i < m_entries.size() && m_entries[i].first == m_entries[first].first)
                m_entries[first].second = std::move(m_entries[i++].second);
        }
    }
    auto sameKey = [](const value_type& a, const value_type& b) { return a.first == b.first; };
    m_entries.erase(std::unique(m_entries.begin(), m_entries.end(), sameKey), m_entries.end());
    // Gives back the room of the dropped duplicates.
    m_entries.shrink_to_fit();
}

ValueDictionary::iterator ValueDictionary::lowerBound(std::string_view key)
{
    // Compares as string_view, so a lookup copies no string.
    return std::lower_bound(m_entries.begin(), m_entries.end(), key, [](const value_type& entry, std::string_view k) { return std::string_view(entry.first) < k; });
}

ValueDictionary::iterator ValueDictionary::find(std::string_view key)
{
    auto it = lowerBound(key);
    return it != m_entries.end() && it->first == key ? it : m_entries.end();
}

ValueDictionary::const_iterator ValueDictionary::find(std::string_view key) const
{
    return const_cast<ValueDictionary*>(this)->find(key);
}

std::pair<ValueDictionary::iterator, bool> ValueDictionary::emplace(std::string key, Value value)
{
    // An existing key keeps its value and is reported with false.
    auto it = lowerBound(key);
    if (it != m_entries.end() && it->first == key)
        return { it, false };
    // Inserting at the lower bound keeps the order but shifts the later entries, so adding n keys
    // one at a time costs quadratic time.
    return { m_entries.emplace(it, std::move(key), std::move(value)), true };
}

Value& ValueDictionary::operator[](std::string_view key)
{
    // A missing key is inserted with a nil Value at its sorted place.
    auto it = lowerBound(key);
    if (it == m_entries.end() || it->first != key)
        it = m_entries.emplace(it, std::string(key), Value());
    return it->second;
}

size_t ValueDictionary::erase(std::string_view key)
{
    auto it = find(key);
    if (it == m_entries.end())
        return 0;
    m_entries.erase(it);
    return 1;
}

Value Value::dictionary()
{
    return dictionary(Dictionary());
}

Value Value::dictionary(Dictionary entries)
{
    Value v;
    v.m_data = std::make_shared<Dictionary>(std::move(entries));
    return v;
}

namespace {

// Documents nested deeper than any reply we expect are refused before they are built.
constexpr size_t maximumJsonDepth = JsonReader::maximumDepth;

// The parsed document as values, in one walk, which also refuses (false) arrays and objects
// nested deeper than the limit. A key that comes twice keeps its last value.
bool valueOf(simdjson::dom::element element, size_t depth, Value& out)
{
    switch (element.type()) {
    case simdjson::dom::element_type::ARRAY: {
        // Depth counts containers: the root array is depth 1, and a container at depth 513 is
        // refused.
        if (++depth > maximumJsonDepth)
            return false;
        simdjson::dom::array items;
        if (element.get(items))
            return false;
        // The array is sized up front and each item is built straight into its slot.
        Value::Array array(items.size());
        size_t i = 0;
        for (simdjson::dom::element item : items) {
            if (!valueOf(item, depth, array[i++]))
                return false;
        }
        out = Value::array(std::move(array));
        return true;
    }
    case simdjson::dom::element_type::OBJECT: {
        if (++depth > maximumJsonDepth)
            return false;
        simdjson::dom::object fields;
        if (element.get(fields))
            return false;
        // Of a key that comes twice, the last value is kept.
        ValueDictionary::Entries entries;
        entries.reserve(fields.size());
        for (simdjson::dom::key_value_pair field : fields) {
            // Each value is read into its entry in place; repeated keys are settled by the
            // dictionary with Keep::Last.
            auto& entry = entries.emplace_back(std::string(field.key), Value());
            if (!valueOf(field.value, depth, entry.second))
                return false;
        }
        out = Value::dictionary(ValueDictionary(std::move(entries), ValueDictionary::Keep::Last));
        return true;
    }
    case simdjson::dom::element_type::STRING: {
        std::string_view text;
        if (element.get(text))
            return false;
        out = Value(std::string(text));
        return true;
    }
    case simdjson::dom::element_type::INT64: {
        int64_t i = 0;
        if (element.get(i))
            return false;
        out = Value(i);
        return true;
    }
    case simdjson::dom::element_type::UINT64: {
        uint64_t u = 0;
        if (element.get(u))
            return false;
        // Unsigned values past INT64_MAX have no integer form here and become the nearest double.
        out = u > static_cast<uint64_t>(INT64_MAX) ? Value(static_cast<double>(u)) : Value(static_cast<int64_t>(u));
        return true;
    }
    case simdjson::dom::element_type::DOUBLE: {
        double d = 0;
        if (element.get(d))
            return false;
        out = Value(d);
        return true;
    }
    case simdjson::dom::element_type::BOOL: {
        bool b = false;
        if (element.get(b))
            return false;
        out = Value(b);
        return true;
    }
    case simdjson::dom::element_type::NULL_VALUE:
        out = Value();
        return true;
    }
    // Reached only for an element type not listed above.
    return false;
}

}

std::optional<Value> Value::parseJson(std::string_view text)
{
    // simdjson's document for a text of several MiB takes several times its size (a tape entry
    // of 8 bytes and a 4-byte index per structural character, a padded copy), and its parser
    // would keep that room for good: large texts are read in one pass straight into values.
    constexpr size_t largeText = size_t(4) << 20;
    if (text.size() >= largeText)
        return JsonReader::read(text);
    // One parser per thread keeps its buffers between replies.
    // simdjson counts a level more for an object than for an array: its own limit is one
    // higher, and the walk keeps the exact one.
    thread_local simdjson::dom::parser parser;
    // allocate() runs once per thread; a thread whose parser could not allocate reads every text
    // with JsonReader.
    thread_local bool ready = parser.allocate(0, maximumJsonDepth + 1) == simdjson::SUCCESS;
    if (!ready)
        return JsonReader::read(text);
    // A byte order mark may open a reply.
    std::string_view document = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
    simdjson::dom::element root;
    // The parsed document lives in this thread's parser until its next parse, so the walk below
    // finishes before this function returns.
    auto error = parser.parse(document.data(), document.size()).get(root);
    // A number simdjson does not keep (an integer past 64 bits, an exponent past a double) is
    // read by the one-pass reader, which reads it from its text.
    if (error == simdjson::NUMBER_ERROR)
        return JsonReader::read(text);
    if (error)
        return std::nullopt;
    Value value;
    // A document nested past the limit returns nothing here rather than going to JsonReader.
    if (!valueOf(root, 0, value))
        return std::nullopt;
    return value;
}

namespace {

// Numbers as the reply texts have always carried them: the shortest digits that read back as the
// same double, in positional form from 1e-5 up to 1e15 (with ".0" when there is no fraction), in
// exponent form past that ("1e+100", "1.5e-07"); no number for NaN or infinity (null).
void appendJsonNumber(std::string& out, double d)
{
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    if (std::signbit(d)) {
        out += '-';
        d = -d;
    }
    // Zero of either sign prints as 0.0 after the sign, so -0.0 gives "-0.0".
    if (d == 0) {
        out += "0.0";
        return;
    }
    char buffer[64];
    // Scientific to_chars gives the shortest digits that round-trip: 1234.5 gives "1.2345e+03", so
    // the digits are 12345 and the exponent is 3.
    auto written = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific).ptr;
    // "d.ddde+XX": the digits without the point, and the exponent.
    std::string_view text(buffer, written - buffer);
    size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.')
            digits += c;
    }
    int exponent = 0;
    // from_chars does not accept a plus sign, so it is skipped.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    const int k = int(digits.size());
    const int n = exponent + 1; // where the point goes, counted from the first digit
    constexpr int minExponent = -4;
    constexpr int maxExponent = 15;
    // For a whole number, 1234 (digits 1234, n 4) gives "1234.0"; 1e15 has n 16, which is past
    // maxExponent, so it goes to exponent form as "1e+15".
    if (k <= n && n <= maxExponent) {
        out += digits;
        out.append(size_t(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= maxExponent) {
        out.append(digits, 0, size_t(n));
        out += '.';
        out.append(digits, size_t(n));
    } else if (minExponent < n && n <= 0) {
        out += "0.";
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        int shown = n - 1;
        out += shown < 0 ? "e-" : "e+";
        shown = std::abs(shown);
        // The exponent always has at least two digits, as in "e-07" and "e+100".
        if (shown < 10)
            out += '0';
        out += std::to_string(shown);
    }
}

// A JSON string of valid UTF-8 text: quotes, backslashes and control characters escaped, the rest
// as it is.
void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendJson(std::string& out, const Value& value)
{
    switch (value.type()) {
    case Value::Type::Nil:
        out += "null";
        return;
    case Value::Type::Integer: {
        char buffer[24];
        // An int64 takes at most 20 characters, which fit the 24-byte buffer.
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value.integerValue()).ptr);
        return;
    }
    case Value::Type::Double:
        appendJsonNumber(out, value.doubleValue());
        return;
    case Value::Type::Boolean:
        out += value.boolValue() ? "true" : "false";
        return;
    case Value::Type::Text:
        // Text is made valid UTF-8 first, so every string written is valid JSON text.
        appendJsonString(out, sanitizeUtf8(value.text()));
        return;
    case Value::Type::Array: {
        out += '[';
        bool first = true;
        for (const Value& item : *value.arrayItems()) {
            if (!first)
                out += ',';
            first = false;
            appendJson(out, item);
        }
        out += ']';
        return;
    }
    case Value::Type::Dictionary: {
        // Keys made valid UTF-8 may meet or change places: they go in their own byte order, and
        // of keys that meet, the later entry's value is written.
        auto entries = value.dictionaryEntries();
        std::vector<std::pair<std::string, const Value*>> fields;
        fields.reserve(entries->size());
        for (auto& [key, item] : *entries)
            fields.emplace_back(sanitizeUtf8(key), &item);
        // A stable sort keeps keys that meet after sanitizing in their dictionary order.
        std::stable_sort(fields.begin(), fields.end(), [](auto& a, auto& b) { return a.first < b.first; });
        // Equal keys now sit together: all but the last of each run are set to null and skipped
        // below, so the later entry's value is written.
        for (size_t i = 1; i < fields.size(); ++i) {
            if (fields[i].first == fields[i - 1].first)
                fields[i - 1].second = nullptr;
        }
        out += '{';
        bool first = true;
        for (auto& [key, item] : fields) {
            if (!item)
                continue;
            if (!first)
                out += ',';
            first = false;
            appendJsonString(out, key);
            out += ':';
            appendJson(out, *item);
        }
        out += '}';
        return;
    }
    }
}

}

std::string Value::toJsonText() const
{
    std::string out;
    appendJson(out, *this);
    return out;
}

Value::Type Value::type() const
{
    // The variant's order defines the types: index 0 is nil through index 5 array, and anything
    // after that is a dictionary.
    switch (m_data.index()) {
    case 0: return Type::Nil;
    case 1: return Type::Integer;
    case 2: return Type::Double;
    case 3: return Type::Boolean;
    case 4: return Type::Text;
    case 5: return Type::Array;
    default: return Type::Dictionary;
    }
}

bool Value::isNumber() const
{
    // Booleans count as numbers, so true == 1 holds in operator==.
    return std::holds_alternative<int64_t>(m_data) || std::holds_alternative<double>(m_data) || std::holds_alternative<bool>(m_data);
}

const std::string& Value::text() const
{
    if (auto* s = std::get_if<std::string>(&m_data))
        return *s;
    // Values that are not text all return one shared empty string, so the returned reference stays
    // valid.
    return emptyText();
}

std::string Value::description() const
{
    switch (type()) {
    case Type::Nil: return "(null)";
    case Type::Integer: return std::to_string(std::get<int64_t>(m_data));
    case Type::Double: return numberText(std::get<double>(m_data));
    // Booleans print as 1 and 0; arrays and dictionaries print as JSON.
    case Type::Boolean: return std::get<bool>(m_data) ? "1" : "0";
    case Type::Text: return std::get<std::string>(m_data);
    default: return toJsonText();
    }
}

int64_t Value::integerValue() const
{
    switch (type()) {
    case Type::Integer: return std::get<int64_t>(m_data);
    case Type::Double: {
        double d = std::get<double>(m_data);
        if (!std::isfinite(d))
            return 0;
        // Doubles beyond ±9.2e18 saturate, because a cast out of the int64 range is undefined;
        // other doubles truncate toward zero, so -2.7 gives -2.
        if (d >= 9.2e18)
            return INT64_MAX;
        if (d <= -9.2e18)
            return INT64_MIN;
        return static_cast<int64_t>(d);
    }
    case Type::Boolean: return std::get<bool>(m_data) ? 1 : 0;
    case Type::Text: return leadingInteger(std::get<std::string>(m_data));
    default: return 0;
    }
}

double Value::doubleValue() const
{
    switch (type()) {
    case Type::Integer: return static_cast<double>(std::get<int64_t>(m_data));
    case Type::Double: return std::get<double>(m_data);
    case Type::Boolean: return std::get<bool>(m_data) ? 1 : 0;
    case Type::Text: {
        const auto& s = std::get<std::string>(m_data);
        // Text reads as a leading decimal number: " 2.5kg" gives 2.5 and "abc" gives 0; a plus
        // sign is skipped because from_chars does not take one.
        size_t i = s.find_first_not_of(" \t\r\n");
        if (i == std::string::npos)
            return 0;
        if (s[i] == '+')
            ++i;
        double d = 0;
        std::from_chars(s.data() + i, s.data() + s.size(), d);
        return d;
    }
    default: return 0;
    }
}

bool Value::boolValue() const
{
    if (isText()) {
        const auto& s = text();
        // Signs, zeros and white space are skipped, and the first other character decides: "0012"
        // and "-1" are true, "000" and "no" are false.
        size_t i = s.find_first_not_of(" \t\r\n+-0");
        if (i == std::string::npos)
            return false;
        char c = s[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    // A double such as 0.5 truncates to integer 0, so the second test is what makes it true.
    return integerValue() != 0 || (type() == Type::Double && doubleValue() != 0);
}

Value Value::operator[](const std::string& key) const
{
    if (auto* d = std::get_if<std::shared_ptr<Dictionary>>(&m_data)) {
        auto it = (*d)->find(key);
        if (it != (*d)->end())
            return it->second;
    }
    // A missing key, or a value that is not a dictionary, gives nil.
    return {};
}

bool Value::contains(const std::string& key) const
{
    if (auto* d = std::get_if<std::shared_ptr<Dictionary>>(&m_data))
        return (*d)->contains(key);
    return false;
}

void Value::set(const std::string& key, Value value)
{
    // Setting a key on a value that is not a dictionary does nothing.
    if (auto* d = std::get_if<std::shared_ptr<Dictionary>>(&m_data))
        (**d)[key] = std::move(value);
}

void Value::remove(const std::string& key)
{
    if (auto* d = std::get_if<std::shared_ptr<Dictionary>>(&m_data))
        (*d)->erase(key);
}

std::vector<std::string> Value::keys() const
{
    std::vector<std::string> out;
    if (auto* d = std::get_if<std::shared_ptr<Dictionary>>(&m_data)) {
        for (auto& [key, item] : **d)
            out.push_back(key);
    }
    return out;
}

Value Value::operator[](size_t index) const
{
    if (auto* a = std::get_if<std::shared_ptr<Array>>(&m_data)) {
        // An index past the end gives nil.
        if (index < (*a)->size())
            return (**a)[index];
    }
    return {};
}

void Value::append(Value value)
{
    if (auto* a = std::get_if<std::shared_ptr<Array>>(&m_data))
        (*a)->push_back(std::move(value));
}

void Value::removeAll()
{
    // Only arrays and dictionaries are emptied; other kinds stay as they are.
    if (auto* a = std::get_if<std::shared_ptr<Array>>(&m_data))
        (*a)->clear();
    else if (auto* d = std::get_if<std::shared_ptr<Dictionary>>(&m_data))
        (*d)->clear();
}

size_t Value::count() const
{
    if (auto* a = std::get_if<std::shared_ptr<Array>>(&m_data))
        return (*a)->size();
    if (auto* d = std::get_if<std::shared_ptr<Dictionary>>(&m_data))
        return (*d)->size();
    // The count is zero for every kind but arrays and dictionaries.
    return 0;
}

std::shared_ptr<Value::Array> Value::arrayItems() const
{
    if (auto* a = std::get_if<std::shared_ptr<Array>>(&m_data))
        return *a;
    return nullptr;
}

std::shared_ptr<Value::Dictionary> Value::dictionaryEntries() const
{
    if (auto* d = std::get_if<std::shared_ptr<Dictionary>>(&m_data))
        return *d;
    return nullptr;
}

Value Value::copy() const
{
    // Containers are rebuilt item by item, so the copy shares no array or dictionary with this
    // value at any depth.
    if (auto a = arrayItems()) {
        Array items;
        for (auto& item : *a)
            items.push_back(item.copy());
        return array(std::move(items));
    }
    if (auto d = dictionaryEntries()) {
        Dictionary entries;
        for (auto& [key, item] : *d)
            entries.emplace(key, item.copy());
        return dictionary(std::move(entries));
    }
    return *this;
}

bool Value::identical(const Value& other) const
{
    // Containers are identical only when they are the same object; every other kind compares by
    // value.
    if (auto a = arrayItems())
        return a == other.arrayItems();
    if (auto d = dictionaryEntries())
        return d == other.dictionaryEntries();
    return *this == other;
}

bool Value::operator==(const Value& other) const
{
    if (isNumber() && other.isNumber()) {
        // Mixed numbers compare as doubles, so integer 2 equals double 2.0, and true equals
        // integer 1.
        if (type() == Type::Double || other.type() == Type::Double)
            return doubleValue() == other.doubleValue();
        return integerValue() == other.integerValue();
    }
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Nil: return true;
    case Type::Text: return text() == other.text();
    case Type::Array: return *arrayItems() == *other.arrayItems();
    case Type::Dictionary: return *dictionaryEntries() == *other.dictionaryEntries();
    default: return false;
    }
}

// Expands printf-like conversions over Values, taking the arguments in order, with nil for any
// missing one. %@ gives description(); %s and %c give the text or the description; integer and
// floating conversions pass their flags and width to snprintf with the argument converted. Length
// letters are dropped and "ll" is used instead, so "%5ld" with 42 gives "   42".
std::string formatValues(std::string_view fmt, const std::vector<Value>& args)
{
    std::string out;
    size_t next = 0;
    auto nextArg = [&]() -> Value { return next < args.size() ? args[next++] : Value(); };
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        // A lone % at the end of fmt is copied as it is.
        if (c != '%' || i + 1 >= fmt.size()) {
            out += c;
            continue;
        }
        size_t start = i++;
        if (fmt[i] == '%') {
            out += '%';
            continue;
        }
        if (fmt[i] == '@') {
            out += nextArg().description();
            continue;
        }
        std::string flags;
        while (i < fmt.size() && std::string_view("-+ #0123456789.").find(fmt[i]) != std::string_view::npos)
            flags += fmt[i++];
        while (i < fmt.size() && std::string_view("hlqzjt").find(fmt[i]) != std::string_view::npos)
            ++i;
        // A conversion cut off by the end of fmt is copied unchanged.
        if (i >= fmt.size()) {
            out.append(fmt.substr(start));
            break;
        }
        char conv = fmt[i];
        // snprintf cuts the output of one conversion at 511 bytes.
        char buffer[512];
        switch (conv) {
        case 'd':
        case 'i':
            std::snprintf(buffer, sizeof buffer, ("%" + flags + "lld").c_str(), static_cast<long long>(nextArg().integerValue()));
            out += buffer;
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            // Unsigned conversions print the integer's bits, so -1 with %x gives ffffffffffffffff.
            std::snprintf(buffer, sizeof buffer, ("%" + flags + "ll" + conv).c_str(), static_cast<unsigned long long>(nextArg().integerValue()));
            out += buffer;
            break;
        case 'f':
        case 'g':
        case 'e':
        case 'F':
        case 'G':
        case 'E':
            std::snprintf(buffer, sizeof buffer, ("%" + flags + conv).c_str(), nextArg().doubleValue());
            out += buffer;
            break;
        case 's':
        case 'c': {
            auto v = nextArg();
            out += v.isText() ? v.text() : v.description();
            break;
        }
        default:
            // An unknown conversion is copied with its flags and uses no argument, so "%k" stays
            // "%k".
            out.append(fmt.substr(start, i - start + 1));
        }
    }
    return out;
}

namespace {

// Decodes one code point; on a bad sequence returns U+FFFD and consumes one byte.
char32_t decodeUtf8(std::string_view s, size_t& i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The lead byte sets the length: C2 to DF starts two bytes, E0 to EF three, F0 to F4 four; 80
    // to C1 and F5 to FF are never lead bytes.
    int length = b0 >= 0xF0 && b0 <= 0xF4 ? 4
        : b0 >= 0xE0 && b0 < 0xF0         ? 3
        : b0 >= 0xC2 && b0 < 0xE0         ? 2
                                          : 0;
    // A sequence that runs past the end is replaced and only its first byte consumed, so decoding
    // resumes at the next byte.
    if (length == 0 || i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte; for length 2 the mask is 0x1F.
    char32_t cp = b0 & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong three- and four-byte forms, values past U+10FFFF and surrogates are refused;
    // two-byte overlong forms are already excluded by the lead byte range.
    bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

}

size_t utf16Length(std::string_view utf8)
{
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();)
        units += decodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
    return units;
}

std::string utf16Substring(std::string_view utf8, size_t from, size_t units)
{
    std::string out;
    size_t position = 0;
    // SIZE_MAX units means up to the end; otherwise the end is from plus units.
    size_t end = units == SIZE_MAX ? SIZE_MAX : from + units;
    for (size_t i = 0; i < utf8.size() && position < end;) {
        size_t begin = i;
        char32_t cp = decodeUtf8(utf8, i);
        size_t width = cp >= 0x10000 ? 2 : 1;
        // Only whole code points inside [from, end) are kept, and a surrogate pair cut by either
        // edge is dropped: "a" then U+1F600 with from 0 and 2 units gives only "a".
        if (position >= from && position + width <= end) {
            // Bad bytes come out as the encoding of U+FFFD, so the result is valid UTF-8.
            if (cp == 0xFFFD)
                appendUtf8(cp, out);
            else
                out.append(utf8.substr(begin, i - begin));
        }
        position += width;
    }
    return out;
}

std::string utf16Prefix(std::string_view utf8, size_t units)
{
    return utf16Substring(utf8, 0, units);
}

std::u16string toUtf16(std::string_view utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = decodeUtf8(utf8, i);
        if (cp >= 0x10000) {
            // For U+1F600, 0x1F600 minus 0x10000 is 0xF600, which gives the units D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view utf16)
{
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate followed by a low one joins into one code point; any other surrogate
        // becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(cp, out);
    }
    return out;
}

std::string sanitizeUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t begin = i;
        char32_t cp = decodeUtf8(bytes, i);
        // decodeUtf8 returns U+FFFD both for bad bytes and for a real U+FFFD; a real one, at its
        // own three-byte encoding, is copied as it is, and each bad byte becomes a new U+FFFD.
        if (cp == 0xFFFD && !(i - begin == 3 && bytes.substr(begin, 3) == "\xEF\xBF\xBD"))
            appendUtf8(cp, out);
        else
            out.append(bytes.substr(begin, i - begin));
    }
    return out;
}

// Writes one code point as 1 to 4 UTF-8 bytes, chosen by range; U+00E9 gives C3 A9.
void appendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}
