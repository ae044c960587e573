// Pictures come from the server (PNG, JPEG) and from resources (SVG): undecodable bytes must
// give no image, never a crash, at full size and at the size a view needs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto image = kit::Image::decode(bytes)) {
        (void)image->size();
        if (auto reduced = kit::Image::decode(bytes, { 7, 5 }))
            reduced->scaledSurface(9, 3);
    } else if (auto vector = kit::Image::fromSvg(bytes, 2)) {
        vector->scaledSurface(13, 40);
    }
    return 0;
}
