#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

    // The most pixels a picture may have: a small file can declare an enormous one, which is
    // refused before anything is decoded.
    static constexpr int64_t maximumPixels = int64_t(4096) * 4096;
    // PNG or JPEG bytes; null when the bytes are not a decodable image or declare more than
    // maximumPixels. Scale 1. With `neededPixels`, the bitmap kept is the smallest with the
    // picture's proportions that covers that size (a JPEG is read scaled down by its decoder
    // first, in eighths); an empty size keeps the full size.
    static std::shared_ptr<Image> decode(std::string_view bytes, Size neededPixels = {});
    // An SVG document drawn at its own size times `scale` (pixels per point); other sizes are
    // drawn again from the document, stretched as a bitmap would be. Null when it does not
    // parse or has no size of its own.
    static std::shared_ptr<Image> fromSvg(std::string_view source, double scale);
    // An image from resources/images: NAME@2x.png, NAME.png or NAME.svg (SVG drawn at 2x).
    // Cached; null when there is no such image.
    static std::shared_ptr<Image> named(const std::string& name);
    // A solid image (backgrounds made of one colour).
    static std::shared_ptr<Image> fromSurface(cairo_surface_t* surface, double scale);
    // Where resources live: the folder the application sets, else the source tree's resources
    // folder. Set it before the first named image.
    static std::string resourcesDirectory();
    static void setResourcesDirectory(std::string);
    static void clearNamedCache();

    Size size() const;
    double scale() const { return m_scale; }
    int pixelWidth() const;
    int pixelHeight() const;
    cairo_surface_t* surface() const { return m_surface; }
    // Every pixel opaque (a photograph, or a picture without transparency).
    bool isOpaque() const;
    // Whether the bitmap was decoded smaller than the picture the bytes hold.
    bool isReduced() const { return m_reduced; }
    // The bitmap resampled to a pixel size (kept for the last few sizes asked for).
    cairo_surface_t* scaledSurface(int pixelWidth, int pixelHeight) const;
    bool hasScaledSurface(int pixelWidth, int pixelHeight) const;
    // Bytes held: the bitmap and the resampled copies kept.
    size_t memoryCost() const;
    // Hears the change in memoryCost() each time a resampled copy is kept or dropped, on the
    // thread that drew the image. One observer (the image cache that holds the image); null
    // removes it.
    void setCostObserver(std::function<void(std::ptrdiff_t)>);
    // Premultiplied ARGB of one pixel (tests).
    uint32_t pixelAt(int x, int y) const;

private:
    Image(cairo_surface_t* surface, double scale);
    cairo_surface_t* m_surface { nullptr };
    double m_scale { 1 };
    bool m_reduced { false };
    // A picture drawn from an SVG document is drawn again from it at other sizes, not resampled.
    std::string m_vectorSource;
    struct Scaled {
        int width;
        int height;
        cairo_surface_t* surface;
    };
    mutable std::mutex m_scaledMutex;
    mutable std::vector<Scaled> m_scaled;
    std::function<void(std::ptrdiff_t)> m_costObserver;
};

}
