/*
 * Converts between Value and libplist node trees. Writing builds a tree with toNode and serialises
 * it to XML. Reading screens binary input with binaryListIsSafe, parses it with libplist and
 * converts it back with fromNode, which clears a flag on text it cannot take. Nodes and malloc'd
 * texts sit in unique_ptrs with custom deleters, so every early return frees what libplist handed
 * over.
 */
#include "kit/store/PropertyList.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <plist/plist.h>

#include "kit/store/Files.h"

namespace kit {

namespace {

struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

struct MallocDeleter {
    void operator()(char* text) const { std::free(text); }
};
using MallocText = std::unique_ptr<char, MallocDeleter>;

Node toNode(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Nil:
        // No node means failure to callers: a nil anywhere, even deep inside, makes the whole
        // value unwritable.
        return nullptr;
    case Value::Type::Integer:
        // libplist keeps integers as 64 unsigned bits and writes them back signed.
        return Node(plist_new_uint(static_cast<uint64_t>(value.integerValue())));
    case Value::Type::Double:
        return Node(plist_new_real(value.doubleValue()));
    case Value::Type::Boolean:
        return Node(plist_new_bool(value.boolValue() ? 1 : 0));
    case Value::Type::Text:
        return Node(plist_new_string(value.text().c_str()));
    case Value::Type::Array: {
        Node array(plist_new_array());
        for (const auto& item : *value.arrayItems()) {
            Node child = toNode(item);
            if (!child)
                return nullptr;
            // release hands ownership to the array, whose own free then covers the child; on a
            // later failure the partial array is freed by its Node.
            plist_array_append_item(array.get(), child.release());
        }
        return array;
    }
    case Value::Type::Dictionary: {
        Node dictionary(plist_new_dict());
        for (const auto& [key, item] : *value.dictionaryEntries()) {
            Node child = toNode(item);
            if (!child)
                return nullptr;
            plist_dict_set_item(dictionary.get(), key.c_str(), child.release());
        }
        return dictionary;
    }
    }
    return nullptr;
}

// Nil for the kinds Value has no form for; containers leave those out. Clears `readable` when
// the list holds something no Value can stand for safely.
Value fromNode(plist_t node, bool& readable)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return Value(flag != 0);
    }
    case PLIST_UINT: {
        uint64_t bits = 0;
        plist_get_uint_val(node, &bits);
        // The bits are reinterpreted, undoing toNode's cast: -1 is stored as 2^64 - 1 and read
        // back as -1.
        return Value(static_cast<int64_t>(bits));
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return Value(number);
    }
    case PLIST_STRING: {
        // Not plist_get_string_val: it asserts (aborts) on a string holding U+0000.
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // strlen stopping short of the stored length means a zero inside; the text is dropped and
        // the whole list is refused.
        if (!text || std::strlen(text) != length) {
            readable = false;
            return {};
        }
        return Value(std::string(text, length));
    }
    case PLIST_ARRAY: {
        Value array = Value::array();
        uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            // Items with no Value form come back nil and are skipped, so [1, <date>, 2] reads as
            // [1, 2].
            if (Value item = fromNode(plist_array_get_item(node, i), readable); !item.isNil())
                array.append(std::move(item));
        }
        return array;
    }
    case PLIST_DICT: {
        Value dictionary = Value::dictionary();
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        if (!iterator)
            return dictionary;
        for (;;) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &rawKey, &item);
            MallocText key(rawKey);
            // A null item marks the end; the key, if any, is already owned by `key` and freed
            // either way.
            if (!item)
                break;
            if (Value converted = fromNode(item, readable); !converted.isNil() && key)
                dictionary.set(key.get(), std::move(converted));
        }
        std::free(iterator);
        return dictionary;
    }
    default:
        return {};
    }
}

// Reads `size` bytes from `offset` as one big-endian number, e.g. 01 2C gives 300; callers keep
// size at most 8 and the range inside the buffer.
uint64_t bigEndian(std::string_view bytes, size_t offset, size_t size)
{
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// libplist aborts on a binary list whose UTF-16 string (a key or a value) holds U+0000, as soon
// as that text is asked for. Such a list, and one whose object table cannot be walked, is refused
// here, before libplist parses it. Objects: a marker byte whose high half 0x6 means UTF-16 text
// whose low half is the length in code units, or 0xF followed by an integer object (0x1n, then
// 2^n bytes) holding it.
bool binaryListIsSafe(std::string_view bytes)
{
    constexpr size_t headerSize = 8;
    constexpr size_t trailerSize = 32;
    if (bytes.size() < headerSize + trailerSize)
        return false;
    size_t trailer = bytes.size() - trailerSize;
    // The 32-byte trailer gives the offset width at byte 6, the object count at bytes 8-15 and the
    // offset table's start at bytes 24-31.
    size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    uint64_t objects = bigEndian(bytes, trailer + 8, 8);
    uint64_t table = bigEndian(bytes, trailer + 24, 8);
    // These bounds keep every later read inside the buffer, and the division avoids overflow. E.g.
    // a 100-byte list with its table at 60 and 2-byte offsets allows (68 - 60) / 2 = 4 objects.
    if (offsetSize < 1 || offsetSize > 8 || table < headerSize || table > trailer || objects > (trailer - table) / offsetSize)
        return false;
    for (uint64_t i = 0; i < objects; ++i) {
        uint64_t offset = bigEndian(bytes, static_cast<size_t>(table + i * offsetSize), offsetSize);
        if (offset < headerSize || offset >= table)
            return false;
        unsigned char marker = static_cast<unsigned char>(bytes[offset]);
        if ((marker & 0xF0) != 0x60)
            continue;
        uint64_t start = offset + 1;
        uint64_t units = marker & 0x0F;
        // A long text: e.g. 0x6F then 0x11 means the length is an integer of 2^1 = 2 bytes, and 01
        // 2C gives 300 units.
        if (units == 0x0F) {
            if (start >= table)
                return false;
            unsigned char lengthMarker = static_cast<unsigned char>(bytes[start]);
            size_t lengthSize = size_t(1) << (lengthMarker & 0x0F);
            if ((lengthMarker & 0xF0) != 0x10 || lengthSize > 8 || start + 1 + lengthSize > table)
                return false;
            units = bigEndian(bytes, static_cast<size_t>(start + 1), lengthSize);
            start += 1 + lengthSize;
        }
        // Two bytes per unit; dividing keeps start + 2 * units inside the table without overflow.
        if (units > (table - start) / 2)
            return false;
        for (uint64_t unit = 0; unit < units; ++unit) {
            if (bytes[start + 2 * unit] == 0 && bytes[start + 2 * unit + 1] == 0)
                return false;
        }
    }
    return true;
}

}

std::optional<Value> PropertyList::parse(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    // Only binary lists are screened; XML input goes straight to libplist.
    if (bytes.starts_with("bplist") && !binaryListIsSafe(bytes))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    Node owner(root);
    bool readable = true;
    Value value = fromNode(root, readable);
    // A root of a kind Value has no form for, such as a lone date, comes back nil and is refused.
    if (!readable || value.isNil())
        return std::nullopt;
    return value;
}

std::optional<std::string> PropertyList::xml(const Value& value)
{
    Node root = toNode(value);
    if (!root)
        return std::nullopt;
    char* raw = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &raw, &length);
    MallocText text(raw);
    if (!text)
        return std::nullopt;
    return std::string(text.get(), length);
}

std::optional<Value> PropertyList::readFile(const std::string& path)
{
    auto bytes = Files::read(path);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

bool PropertyList::writeFile(const Value& value, const std::string& path)
{
    auto text = xml(value);
    // Writes straight to disk, not through FileWriteQueue, so the call returns once the file is
    // synced and renamed.
    return text && Files::writeAtomically(path, *text);
}

}
