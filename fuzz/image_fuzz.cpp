// Pictures come from the server: undecodable bytes must give no image, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto image = kit::Image::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (image)
        (void)image->size();
    return 0;
}
