#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kit {

// A decoded bitmap (premultiplied ARGB32) with its scale (pixels per point). Images are shared
// and immutable.
class Image {
public:
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // PNG or JPEG bytes; null when the bytes are not a decodable image. Scale 1.
    static std::shared_ptr<Image> decode(std::string_view bytes);
    // An image from resources/images: NAME@2x.png, NAME.png or NAME.svg (SVG drawn at 2x).
    // Cached; null when there is no such image.
    static std::shared_ptr<Image> named(const std::string& name);
    // A solid image (backgrounds made of one colour).
    static std::shared_ptr<Image> fromSurface(cairo_surface_t* surface, double scale);
    // Where resources live: $TAMSOLA_RESOURCES, else the source tree's resources folder.
    static std::string resourcesDirectory();
    static void clearNamedCache();

    Size size() const;
    double scale() const { return m_scale; }
    int pixelWidth() const;
    int pixelHeight() const;
    cairo_surface_t* surface() const { return m_surface; }
    // The bitmap resampled to a pixel size (kept for the last few sizes asked for).
    cairo_surface_t* scaledSurface(int pixelWidth, int pixelHeight) const;
    // Premultiplied ARGB of one pixel (tests).
    uint32_t pixelAt(int x, int y) const;

private:
    Image(cairo_surface_t* surface, double scale);
    cairo_surface_t* m_surface { nullptr };
    double m_scale { 1 };
    struct Scaled {
        int width;
        int height;
        cairo_surface_t* surface;
    };
    mutable std::mutex m_scaledMutex;
    mutable std::vector<Scaled> m_scaled;
};

}
