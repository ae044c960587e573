// Server replies are untrusted: any bytes must parse to a value or to nothing, and the one-pass
// reading that large replies take must read and refuse exactly what the usual reading does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kit/core/JsonReader.h"
#include "kit/core/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = kit::Value::parseJson(text);
    if (value) {
        (void)value->description();
        (void)value->toJsonText();
        (void)value->integerValue();
    }
    // Texts this small take the usual way in parseJson. The JSON text of a parsed value tells
    // integers from doubles and -0.0 from 0.0, and keeps every key and text as read.
    auto onePass = kit::JsonReader::read(text);
    if (value.has_value() != onePass.has_value()) {
        std::fprintf(stderr, "read %s one way, %s the other\n", value ? "accepted" : "refused", onePass ? "accepted" : "refused");
        std::abort();
    }
    if (value && (value->type() != onePass->type() || value->toJsonText() != onePass->toJsonText())) {
        std::fprintf(stderr, "read differently:\n%s\n%s\n", value->toJsonText().c_str(), onePass->toJsonText().c_str());
        std::abort();
    }
    (void)kit::utf16Length(text);
    (void)kit::utf16Prefix(text, size / 2);
    (void)kit::sanitizeUtf8(text);
    return 0;
}
