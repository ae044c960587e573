#include "kit/render/Blur.h"

#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <vector>

#include "kit/render/Image.h"

namespace kit {

namespace {

// One box-blur pass along rows (step 1) or columns (step = stride in pixels), in place.
void boxPass(uint32_t* pixels, int length, int lines, int along, int across, int radius, std::vector<uint32_t>& line)
{
    line.resize(size_t(length));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        uint32_t* start = pixels + ptrdiff_t(l) * across;
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = start[ptrdiff_t(i) * along];
        uint32_t sums[4] = { 0, 0, 0, 0 };
        auto at = [&](int i) { return line[size_t(std::clamp(i, 0, length - 1))]; };
        for (int i = -radius; i <= radius; ++i) {
            uint32_t p = at(i);
            for (int c = 0; c < 4; ++c)
                sums[c] += (p >> (8 * c)) & 0xFF;
        }
        for (int i = 0; i < length; ++i) {
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= ((sums[c] + uint32_t(window / 2)) / uint32_t(window)) << (8 * c);
            start[ptrdiff_t(i) * along] = out;
            uint32_t leaving = at(i - radius);
            uint32_t entering = at(i + radius + 1);
            for (int c = 0; c < 4; ++c)
                sums[c] += ((entering >> (8 * c)) & 0xFF) - ((leaving >> (8 * c)) & 0xFF);
        }
    }
}

}

std::shared_ptr<Image> reducedBlur(cairo_surface_t* picture, int reduction, int radius, int passes)
{
    int width = cairo_image_surface_get_width(picture);
    int height = cairo_image_surface_get_height(picture);
    if (width <= 0 || height <= 0 || reduction < 1)
        return nullptr;
    int smallWidth = (width + reduction - 1) / reduction;
    int smallHeight = (height + reduction - 1) / reduction;
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, smallWidth, smallHeight);
    cairo_surface_flush(picture);
    const auto* source = cairo_image_surface_get_data(picture);
    int sourceStride = cairo_image_surface_get_stride(picture);
    auto* target = cairo_image_surface_get_data(small);
    int stride = cairo_image_surface_get_stride(small);
    for (int y = 0; y < smallHeight; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(target + ptrdiff_t(y) * stride);
        for (int x = 0; x < smallWidth; ++x) {
            uint32_t sums[4] = { 0, 0, 0, 0 };
            uint32_t count = 0;
            for (int sy = y * reduction; sy < std::min(height, (y + 1) * reduction); ++sy) {
                const auto* row = reinterpret_cast<const uint32_t*>(source + ptrdiff_t(sy) * sourceStride);
                for (int sx = x * reduction; sx < std::min(width, (x + 1) * reduction); ++sx) {
                    for (int c = 0; c < 4; ++c)
                        sums[c] += (row[sx] >> (8 * c)) & 0xFF;
                    ++count;
                }
            }
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= ((sums[c] + count / 2) / count) << (8 * c);
            out[x] = pixel;
        }
    }
    auto* pixels = reinterpret_cast<uint32_t*>(target);
    int pitch = stride / 4;
    std::vector<uint32_t> line;
    for (int pass = 0; pass < passes && radius > 0; ++pass) {
        boxPass(pixels, smallWidth, smallHeight, 1, pitch, radius, line);
        boxPass(pixels, smallHeight, smallWidth, pitch, 1, radius, line);
    }
    cairo_surface_mark_dirty(small);
    auto image = Image::fromSurface(small, 1);
    cairo_surface_destroy(small);
    return image;
}

}
