/*
 * Reduces ids of several value types to a whole 64-bit number, and to its decimal text.
 */
#include "support/DecimalId.h"

#include <cmath>

namespace tamsola {

std::optional<int64_t> DecimalId::value(const kit::Value& id)
{
    switch (id.type()) {
    case kit::Value::Type::Integer:
        return id.integerValue();
    case kit::Value::Type::Double: {
        double number = id.doubleValue();
        // 2^63 is the first double past the range; every whole double below it converts exactly.
        if (!std::isfinite(number) || number != std::floor(number) || number >= 0x1p63 || number < -0x1p63)
            return std::nullopt;
        return static_cast<int64_t>(number);
    }
    case kit::Value::Type::Text: {
        const std::string& digits = id.text();
        // At most 18 digits stays below 2^63 (19 digits), so stoll cannot overflow; no sign is
        // accepted, so texts are never negative.
        if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoll(digits);
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string> DecimalId::text(const kit::Value& id)
{
    auto number = value(id);
    if (!number)
        return std::nullopt;
    // The text is always re-rendered from the number: 42.0 gives "42" and "007" gives "7".
    return std::to_string(*number);
}

}
