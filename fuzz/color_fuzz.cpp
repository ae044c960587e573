// Colour texts ("#RRGGBB", "abc", "0x...") read into a colour whose components stay in 0..1.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "support/AddColor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto color = tamsola::AddColor::colorFromHexCode(std::string_view(reinterpret_cast<const char*>(data), size));
    for (double component : { color.red, color.green, color.blue, color.alpha }) {
        if (!(component >= 0 && component <= 1))
            std::abort();
    }
    return 0;
}
