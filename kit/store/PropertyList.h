#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/core/Value.h"

namespace kit {

// Property lists, the platform's file format for small dictionaries (the account file, user
// defaults). Writes a standard XML property list; reads XML and binary ones.
//
// Texts, integer, double and boolean numbers, arrays and dictionaries map both ways. Nil has no
// property-list form: a value holding one cannot be written. Reading leaves out entries of the
// kinds Value has no form for (data, dates, uids). Integers are 64-bit signed.
class PropertyList {
public:
    static std::optional<Value> parse(std::string_view bytes);
    static std::optional<std::string> xml(const Value&);

    // A missing or unreadable file, or one that is not a property list, gives nullopt.
    static std::optional<Value> readFile(const std::string& path);
    // Writes atomically, replacing any earlier file. False when the value cannot be written or
    // the file cannot be made (missing folder, no permission).
    [[nodiscard]] static bool writeFile(const Value&, const std::string& path);
};

}
