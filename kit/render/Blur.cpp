/*
 * Makes a soft blur cheaply. The picture is first averaged down into a smaller ARGB32 surface;
 * that surface is then box-blurred in place, rows then columns, once per pass, and wrapped as an
 * Image of scale 1. Both stages add two 8-bit channels at once in one 32-bit word, blue with red
 * and green with alpha, each sum in its own 16-bit lane.
 */
#include "kit/render/Blur.h"

#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <vector>

#include "kit/render/Image.h"

namespace kit {

namespace {

// One box-blur pass along rows (`along` 1) or columns (`along` the row pitch), in place, the
// line's ends repeated beyond it. Channels go two to a word as in the reduction.
void boxPass(uint32_t* pixels, int length, int lines, int along, int across, int radius, std::vector<uint32_t>& line)
{
    // Holds length + 2·radius + 1 entries: radius repeated edge pixels on each side, plus one more
    // so the last step's "entering" read stays inside.
    line.resize(size_t(length + 2 * radius + 1));
    const uint32_t window = uint32_t(2 * radius + 1);
    // Division by the window as a multiplication: exact for sums of up to 255 * window.
    const uint32_t reciprocal = (1u << 16) / window + 1;
    auto average = [reciprocal](uint32_t sum) { return (sum * reciprocal) >> 16; };
    for (int l = 0; l < lines; ++l) {
        uint32_t* start = pixels + ptrdiff_t(l) * across;
        for (int i = -radius; i <= length + radius; ++i)
            line[size_t(i + radius)] = start[ptrdiff_t(std::clamp(i, 0, length - 1)) * along];
        uint32_t br = 0, ga = 0;
        for (int i = 0; i < int(window); ++i) {
            br += line[size_t(i)] & 0x00FF00FF;
            ga += (line[size_t(i)] >> 8) & 0x00FF00FF;
        }
        for (int i = 0; i < length; ++i) {
            // The window for output i covers pixels i−radius to i+radius; it then slides by adding
            // pixel i+radius+1 and removing i−radius. A lane may borrow during the packed
            // subtraction, but the borrow cancels once the difference is added, as long as each
            // true lane sum fits in 16 bits. With radius 1 the reciprocal is 21846, and a sum of
            // 765 gives 255.
            start[ptrdiff_t(i) * along] = average(br & 0xFFFF) | average(ga & 0xFFFF) << 8 | average(br >> 16) << 16 | average(ga >> 16) << 24;
            uint32_t leaving = line[size_t(i)];
            uint32_t entering = line[size_t(i) + window];
            br += (entering & 0x00FF00FF) - (leaving & 0x00FF00FF);
            ga += ((entering >> 8) & 0x00FF00FF) - ((leaving >> 8) & 0x00FF00FF);
        }
    }
}

}

std::shared_ptr<Image> reducedBlur(cairo_surface_t* picture, int reduction, int radius, int passes)
{
    int width = cairo_image_surface_get_width(picture);
    int height = cairo_image_surface_get_height(picture);
    // Capping the reduction at 16 means a block has at most 256 pixels of 255, which still fits a
    // 16-bit lane.
    if (width <= 0 || height <= 0 || reduction < 1 || reduction > 16)
        return nullptr;
    int smallWidth = (width + reduction - 1) / reduction;
    int smallHeight = (height + reduction - 1) / reduction;
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, smallWidth, smallHeight);
    cairo_surface_flush(picture);
    const auto* source = cairo_image_surface_get_data(picture);
    int sourceStride = cairo_image_surface_get_stride(picture);
    auto* target = cairo_image_surface_get_data(small);
    int stride = cairo_image_surface_get_stride(small);
    // Channels summed two at a time: blue and red in one word, green and alpha in another, each
    // in 16 bits (room for 256 pixels of 255).
    std::vector<uint32_t> blueRed(static_cast<size_t>(smallWidth)), greenAlpha(static_cast<size_t>(smallWidth));
    for (int y = 0; y < smallHeight; ++y) {
        std::fill(blueRed.begin(), blueRed.end(), 0);
        std::fill(greenAlpha.begin(), greenAlpha.end(), 0);
        int rows = std::min(height, (y + 1) * reduction) - y * reduction;
        for (int sy = y * reduction; sy < y * reduction + rows; ++sy) {
            const auto* row = reinterpret_cast<const uint32_t*>(source + ptrdiff_t(sy) * sourceStride);
            for (int x = 0; x < smallWidth; ++x) {
                int begin = x * reduction;
                int end = std::min(width, begin + reduction);
                uint32_t br = 0, ga = 0;
                for (int sx = begin; sx < end; ++sx) {
                    br += row[sx] & 0x00FF00FF;
                    ga += (row[sx] >> 8) & 0x00FF00FF;
                }
                blueRed[size_t(x)] += br;
                greenAlpha[size_t(x)] += ga;
            }
        }
        auto* out = reinterpret_cast<uint32_t*>(target + ptrdiff_t(y) * stride);
        for (int x = 0; x < smallWidth; ++x) {
            // Edge blocks are partial. For width 10 and reduction 4, the small width is 3 and its
            // last column covers only source columns 8 and 9. The count therefore divides by the
            // pixels actually summed.
            uint32_t count = uint32_t(rows * (std::min(width, (x + 1) * reduction) - x * reduction));
            uint32_t br = blueRed[size_t(x)], ga = greenAlpha[size_t(x)];
            // Rounds to nearest: a sum of 10 over 8 pixels gives (10 + 4) / 8 = 1.
            auto average = [count](uint32_t sum) { return (sum + count / 2) / count; };
            out[x] = average(br & 0xFFFF) | average(ga & 0xFFFF) << 8 | average(br >> 16) << 16 | average(ga >> 16) << 24;
        }
    }
    auto* pixels = reinterpret_cast<uint32_t*>(target);
    // The stride is in bytes; the passes step in whole pixels.
    int pitch = stride / 4;
    std::vector<uint32_t> line;
    for (int pass = 0; pass < passes && radius > 0; ++pass) {
        boxPass(pixels, smallWidth, smallHeight, 1, pitch, radius, line);
        boxPass(pixels, smallHeight, smallWidth, pitch, 1, radius, line);
    }
    // Tells cairo the pixels were written directly. Image::fromSurface takes its own reference, so
    // destroying small afterwards only drops this function's.
    cairo_surface_mark_dirty(small);
    auto image = Image::fromSurface(small, 1);
    cairo_surface_destroy(small);
    return image;
}

}
