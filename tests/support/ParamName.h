#pragma once

#include <cctype>
#include <string>

namespace tamsola::test {

// A readable text as the name of a parameterised test: gtest takes letters, digits and '_' only,
// so every other byte becomes '_' (runs of them one).
inline std::string paramName(const std::string& text)
{
    std::string name;
    for (unsigned char c : text) {
        bool plain = c < 0x80 && std::isalnum(c);
        if (plain)
            name += static_cast<char>(c);
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "_" : name;
}

}
