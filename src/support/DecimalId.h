#pragma once

#include <optional>
#include <string>

#include "kit/core/Value.h"

namespace tamsola {

// Ids as they go into addresses: the decimal digits of a whole number, so that nothing but
// digits (and a leading "-") can reach a query from a record or the account file.
class DecimalId {
public:
    // An integer, a double with a whole value in the range of 64-bit integers, or a text of at
    // most 18 decimal digits; none for anything else (nil, fractions, other texts).
    static std::optional<int64_t> value(const kit::Value&);
    static std::optional<std::string> text(const kit::Value&);
};

}
