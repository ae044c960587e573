#include "kit/store/PropertyList.h"

#include <cstdlib>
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

// Nil for the kinds Value has no form for; containers leave those out.
Value fromNode(plist_t node)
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
        return Value(static_cast<int64_t>(bits));
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return Value(number);
    }
    case PLIST_STRING: {
        char* raw = nullptr;
        plist_get_string_val(node, &raw);
        MallocText text(raw);
        return Value(std::string(text ? text.get() : ""));
    }
    case PLIST_ARRAY: {
        Value array = Value::array();
        uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            if (Value item = fromNode(plist_array_get_item(node, i)); !item.isNil())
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
            if (!item)
                break;
            if (Value converted = fromNode(item); !converted.isNil() && key)
                dictionary.set(key.get(), std::move(converted));
        }
        std::free(iterator);
        return dictionary;
    }
    default:
        return {};
    }
}

}

std::optional<Value> PropertyList::parse(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    Node owner(root);
    Value value = fromNode(root);
    if (value.isNil())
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
    return text && Files::writeAtomically(path, *text);
}

}
