// Server replies are untrusted: any bytes must parse to a value or to nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/core/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto value = kit::Value::parseJson(text)) {
        (void)value->description();
        (void)value->toJsonText();
        (void)value->integerValue();
    }
    (void)kit::utf16Length(text);
    (void)kit::utf16Prefix(text, size / 2);
    (void)kit::sanitizeUtf8(text);
    return 0;
}
