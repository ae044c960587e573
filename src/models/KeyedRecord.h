#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/core/Value.h"

namespace tamsola {

// What the server records share: filling from a JSON dictionary key by key ("id" fills idd),
// and reading or writing one field by its key. Keys that name no field are ignored on filling
// and read as nil; a JSON null leaves its field empty (nil). Record lists its fields in
// fields().
template<typename Record>
class KeyedRecord {
public:
    using Fields = std::vector<std::pair<std::string, kit::Value Record::*>>;

    static std::shared_ptr<Record> initWithDic(const kit::Value& dic)
    {
        auto record = std::make_shared<Record>();
        if (auto entries = dic.dictionaryEntries()) {
            for (auto& [key, value] : *entries) {
                if (auto member = memberForKey(key))
                    (*record).*member = value;
            }
        }
        return record;
    }

    // The same, moving the values out of `dic` when nothing else shares its entries (a large
    // reply is then never held twice); otherwise they are copied. `dic` is left nil.
    static std::shared_ptr<Record> initWithDic(kit::Value&& dic)
    {
        kit::Value taken = std::exchange(dic, kit::Value());
        auto entries = taken.dictionaryEntries();
        // `taken` and `entries` are its only holders when nothing else shares it.
        if (!entries || entries.use_count() != 2)
            return initWithDic(std::as_const(taken));
        auto record = std::make_shared<Record>();
        for (auto& [key, value] : *entries) {
            if (auto member = memberForKey(key))
                (*record).*member = std::move(value);
        }
        return record;
    }

    kit::Value valueForKey(const std::string& key) const
    {
        if (auto member = field(key))
            return static_cast<const Record&>(*this).*member;
        return {};
    }

    void setValueForKey(const kit::Value& value, const std::string& key)
    {
        if (auto member = field(key == "id" ? std::string("idd") : key))
            static_cast<Record&>(*this).*member = value;
    }

private:
    static kit::Value Record::*memberForKey(std::string_view key) { return field(key == "id" ? std::string_view("idd") : key); }

    static kit::Value Record::*field(std::string_view key)
    {
        for (auto& [name, member] : Record::fields()) {
            if (name == key)
                return member;
        }
        return nullptr;
    }
};

}
