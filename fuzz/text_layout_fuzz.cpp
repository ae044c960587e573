// Server texts (titles, articles, comments, names) are laid out with Pango at a width: any
// bytes, up to a few thousand, in any font size, width and line mode.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "kit/core/Value.h"
#include "kit/render/TextLayout.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Fonts are found once per process, before the first input.
    (void)kit::TextLayout::measure("春晓 A", kit::Font::systemFont(17), { 100, 100 });
    kit::TextLayout::clearCache();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    kit::Font font { input.ConsumeFloatingPointInRange<double>(1, 64), input.ConsumeBool() };
    double width = input.ConsumeFloatingPointInRange<double>(-1, 1000);
    double height = input.ConsumeFloatingPointInRange<double>(-1, 4000);
    int lines = input.ConsumeIntegralInRange<int>(0, 8);
    auto mode = static_cast<kit::LineBreakMode>(input.ConsumeIntegralInRange<int>(0, 5));
    auto alignment = static_cast<kit::TextAlignment>(input.ConsumeIntegralInRange<int>(0, 2));
    // The screens show server text as it came, or cleaned to valid UTF-8 first.
    std::string text = input.ConsumeRandomLengthString(4096);
    if (input.ConsumeBool())
        text = kit::sanitizeUtf8(text);

    auto measured = kit::TextLayout::measure(text, font, { width, height });
    auto label = kit::TextLayout::measureLines(text, font, { width, height }, lines, mode);
    auto caret = kit::TextLayout::endOfText(text, font, width, alignment);
    for (double number : { measured.width, measured.height, label.width, label.height, caret.x, caret.y }) {
        if (!std::isfinite(number))
            std::abort();
    }
    (void)kit::TextLayout::layout(text, font, width, lines, mode, height, alignment);
    kit::TextLayout::clearCache();
    return 0;
}
