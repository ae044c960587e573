#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kit/core/Value.h"

namespace tamsola {

// The key-to-field table of a server record: filling a record from a JSON dictionary key by key,
// and reading or writing one field by its key. Keys that name no field are ignored on filling and
// read as nil. A JSON null leaves its field empty (nil).
template<typename Record>
class RecordKeys {
public:
    using Field = kit::Value Record::*;

    RecordKeys(std::vector<std::pair<std::string, Field>> fields)
        : m_fields(std::move(fields))
    {
    }

    const Field* fieldForKey(const std::string& key) const
    {
        for (auto& [name, field] : m_fields) {
            if (name == key)
                return &field;
        }
        return nullptr;
    }

    void fill(Record& record, const kit::Value& dic) const
    {
        if (!dic.isDictionary())
            return;
        for (auto& key : dic.keys())
            setValueForKey(record, dic[key], key);
    }

    void setValueForKey(Record& record, const kit::Value& value, const std::string& key) const
    {
        if (auto* field = fieldForKey(key == "id" ? std::string("idd") : key))
            record.*(*field) = value;
    }

    kit::Value valueForKey(const Record& record, const std::string& key) const
    {
        if (auto* field = fieldForKey(key))
            return record.*(*field);
        return {};
    }

private:
    std::vector<std::pair<std::string, Field>> m_fields;
};

}
