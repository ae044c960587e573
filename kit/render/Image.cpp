/*
 * Turns PNG and JPEG bytes and SVG sources into Images that own a cairo image surface and a scale
 * (pixels per point). Decoding refuses pictures over the pixel budget. Given a needed pixel size,
 * it brings the bitmap down to the smallest proportional size that covers it, reading JPEGs in
 * reduced eighths where possible. Each Image keeps up to four copies at other pixel sizes,
 * re-rendered from SVG source when there is one, and reports changes in their bytes to a cost
 * observer. Named resource images are read from a folder and cached process-wide.
 */
#include "kit/render/Image.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include <jpeglib.h>
#include <librsvg/rsvg.h>

namespace kit {

// Takes over the caller's reference to surface; the destructor releases it along with every scaled
// copy.
Image::Image(cairo_surface_t* surface, double scale)
    : m_surface(surface)
    , m_scale(scale)
{
}

Image::~Image()
{
    for (auto& scaled : m_scaled)
        cairo_surface_destroy(scaled.surface);
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

namespace {

cairo_surface_t* renderSvgToSize(std::string_view source, int width, int height);
cairo_surface_t* resampled(cairo_surface_t* source, int width, int height, cairo_format_t format);

size_t surfaceBytes(cairo_surface_t* surface)
{
    return size_t(cairo_image_surface_get_stride(surface)) * size_t(cairo_image_surface_get_height(surface));
}

}

cairo_surface_t* Image::scaledSurface(int width, int height) const
{
    // The observer is copied under the lock and called after the lock is released. It may
    // therefore call memoryCost or scaledSurface without deadlocking on the non-recursive mutex.
    std::function<void(std::ptrdiff_t)> observer;
    std::ptrdiff_t change = 0;
    cairo_surface_t* surface = nullptr;
    {
        std::lock_guard lock(m_scaledMutex);
        for (auto& scaled : m_scaled) {
            if (scaled.width == width && scaled.height == height)
                return scaled.surface;
        }
        if (!m_vectorSource.empty())
            surface = renderSvgToSize(m_vectorSource, width, height);
        if (!surface)
            surface = resampled(m_surface, width, height, cairo_image_surface_get_format(m_surface));
        // When neither the SVG nor the resampler gives a surface, the original is returned
        // unscaled and nothing is cached.
        if (!surface)
            return m_surface;
        // Eviction takes the oldest entry, and hits do not reorder the list. Example: dropping a
        // 100x100 ARGB32 copy (40000 bytes) and adding a 200x200 one (160000 bytes) reports
        // +120000.
        if (m_scaled.size() >= 4) {
            change -= static_cast<std::ptrdiff_t>(surfaceBytes(m_scaled.front().surface));
            cairo_surface_destroy(m_scaled.front().surface);
            m_scaled.erase(m_scaled.begin());
        }
        m_scaled.push_back({ width, height, surface });
        change += static_cast<std::ptrdiff_t>(surfaceBytes(surface));
        observer = m_costObserver;
    }
    if (observer && change != 0)
        observer(change);
    return surface;
}

// Looks only at the cache, without rendering anything.
bool Image::hasScaledSurface(int width, int height) const
{
    std::lock_guard lock(m_scaledMutex);
    return std::any_of(m_scaled.begin(), m_scaled.end(), [&](const Scaled& scaled) { return scaled.width == width && scaled.height == height; });
}

size_t Image::memoryCost() const
{
    std::lock_guard lock(m_scaledMutex);
    // Bytes are stride times height, so row padding counts.
    size_t bytes = surfaceBytes(m_surface);
    for (auto& scaled : m_scaled)
        bytes += surfaceBytes(scaled.surface);
    return bytes;
}

void Image::setCostObserver(std::function<void(std::ptrdiff_t)> observer)
{
    std::lock_guard lock(m_scaledMutex);
    m_costObserver = std::move(observer);
}

std::shared_ptr<Image> Image::fromSurface(cairo_surface_t* surface, double scale)
{
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    // The extra reference leaves the caller's own reference with the caller. A scale that is not
    // above zero, NaN included, becomes 1.
    return std::shared_ptr<Image>(new Image(cairo_surface_reference(surface), scale > 0 ? scale : 1));
}

bool Image::isOpaque() const
{
    return cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_RGB24;
}

Size Image::size() const
{
    // In points: a 200x100 pixel surface at scale 2 is 100x50.
    return { pixelWidth() / m_scale, pixelHeight() / m_scale };
}

int Image::pixelWidth() const
{
    return cairo_image_surface_get_width(m_surface);
}

int Image::pixelHeight() const
{
    return cairo_image_surface_get_height(m_surface);
}

uint32_t Image::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
        return 0;
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    uint32_t pixel;
    // Reads the native 32-bit word, premultiplied, with alpha in the top byte. RGB24 leaves that
    // byte undefined, so it is set to 0xff.
    std::memcpy(&pixel, data + y * stride + x * 4, 4);
    if (cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_RGB24)
        pixel |= 0xff000000u;
    return pixel;
}

namespace {

bool isOpaqueSurface(cairo_surface_t* surface)
{
    // Formats other than RGB24 and ARGB32 count as not opaque. An ARGB32 surface is opaque only
    // when every pixel's alpha is 0xff.
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24)
        return true;
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return false;
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) != 0xff)
                return false;
        }
    }
    return true;
}

// A copy of a bitmap at another pixel size, in the given format; null when no surface of that
// size can be made.
cairo_surface_t* resampled(cairo_surface_t* source, int width, int height, cairo_format_t format)
{
    cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    // SOURCE replaces the fresh surface's pixels instead of blending over them. PAD repeats the
    // edge pixels, so filtering near the border does not fade into transparency.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_scale(cr, double(width) / cairo_image_surface_get_width(source), double(height) / cairo_image_surface_get_height(source));
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return surface;
}

// A bitmap with an alpha channel that is opaque everywhere becomes one without: pixman copies
// those instead of blending them.
cairo_surface_t* withoutAlphaIfOpaque(cairo_surface_t* surface)
{
    // Consumes its argument. On conversion the ARGB32 surface is destroyed and the RGB24 copy is
    // returned; otherwise the same surface comes back, so callers keep only the returned pointer.
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 || !isOpaqueSurface(surface))
        return surface;
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    cairo_surface_t* opaque = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(opaque) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(opaque);
        return surface;
    }
    unsigned char* target = cairo_image_surface_get_data(opaque);
    int targetStride = cairo_image_surface_get_stride(opaque);
    // Both formats use 32-bit pixels, so rows copy as they are and the alpha byte becomes unused.
    for (int y = 0; y < height; ++y)
        std::memcpy(target + size_t(y) * size_t(targetStride), data + size_t(y) * size_t(stride), size_t(width) * 4);
    cairo_surface_mark_dirty(opaque);
    cairo_surface_destroy(surface);
    return opaque;
}

// The smallest size with the picture's proportions that covers `needed` (an empty size: the
// full picture), never larger than the picture.
Size coverSize(Size full, Size needed)
{
    if (needed.width <= 0 || needed.height <= 0 || (needed.width >= full.width && needed.height >= full.height))
        return full;
    // Example: full 1000x500, needed 300x300. Here sx is 0.3 and sy is 0.6; the larger ratio wins,
    // giving width max(300, 600) and height 300, so 600x300.
    needed = { std::ceil(needed.width), std::ceil(needed.height) };
    double sx = needed.width / full.width;
    double sy = needed.height / full.height;
    Size cover = sx >= sy ? Size { needed.width, std::max(needed.height, std::round(full.height * sx)) }
                          : Size { std::max(needed.width, std::round(full.width * sy)), needed.height };
    return { std::min(cover.width, full.width), std::min(cover.height, full.height) };
}

// A decoded bitmap brought down to what covers `needed`: the full-size bitmap goes as soon as
// the small one exists, and the result loses its alpha channel when it is opaque.
// `picture` is the size the bytes declare, which a JPEG read in eighths no longer has exactly.
cairo_surface_t* reducedTo(cairo_surface_t* surface, Size picture, Size needed, bool& reduced)
{
    Size bitmap { double(cairo_image_surface_get_width(surface)), double(cairo_image_surface_get_height(surface)) };
    Size cover = coverSize(picture, needed);
    // `picture` is the declared size and `bitmap` what was decoded. A 1000x500 JPEG read at 5/8 is
    // 625x313, and a cover of 600x300 still brings it down.
    if (cover.width >= bitmap.width && cover.height >= bitmap.height)
        return withoutAlphaIfOpaque(surface);
    cairo_format_t format = isOpaqueSurface(surface) ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    cairo_surface_t* small = resampled(surface, int(cover.width), int(cover.height), format);
    if (!small)
        return withoutAlphaIfOpaque(surface);
    cairo_surface_destroy(surface);
    // Only ever set here, so a flag already set by a reduced JPEG read stays set.
    reduced = true;
    return small;
}

struct PngReader {
    std::string_view bytes;
    size_t offset { 0 };
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    // Cairo's PNG stream callback. A request past the end makes the read fail, so truncated bytes
    // give an error surface.
    if (reader->offset + length > reader->bytes.size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reader->bytes.data() + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

bool withinBudget(uint64_t width, uint64_t height)
{
    // The product is taken in 64 bits, which two 32-bit sides cannot overflow.
    return width > 0 && height > 0 && width * height <= uint64_t(Image::maximumPixels);
}

uint32_t bigEndian32(std::string_view bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

cairo_surface_t* decodePng(std::string_view bytes)
{
    // The header chunk comes first: its width and height follow the signature, length and type.
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR" || !withinBudget(bigEndian32(bytes, 16), bigEndian32(bytes, 20)))
        return nullptr;
    // The header is checked first, so cairo never allocates a surface for an oversized picture.
    PngReader reader { bytes };
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPng, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

struct JpegError {
    // The manager must stay first. libjpeg hands back only its address through info->err, and
    // jpegFail casts that address to the whole struct to reach the jump buffer.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void jpegFail(j_common_ptr info)
{
    // libjpeg expects error_exit not to return; the jump unwinds to the setjmp in decodeJpeg.
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Drops libjpeg's warnings and trace messages instead of printing them.
void jpegSilence(j_common_ptr, int) { }

// The eighths (1 to 8) at which a picture of `full` pixels stays at least `needed` in both
// directions, as few as possible; 8 when nothing is needed.
unsigned jpegScale(Size full, Size needed)
{
    if (needed.width <= 0 || needed.height <= 0)
        return 8;
    for (unsigned eighths = 1; eighths < 8; ++eighths) {
        // Example: full 1000x500 and needed 600x300. At 4/8 the width is 500, too small; at 5/8
        // the picture is 625x313, so 5 is returned.
        if (std::ceil(full.width * eighths / 8) >= needed.width && std::ceil(full.height * eighths / 8) >= needed.height)
            return eighths;
    }
    return 8;
}

cairo_surface_t* decodeJpeg(std::string_view bytes, Size needed, bool& reduced, Size& picture)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegSilence;
    // volatile keeps its value reliable after longjmp returns to setjmp, so the handler can free a
    // surface created after setjmp ran.
    cairo_surface_t* volatile surface = nullptr;
    // Any libjpeg error from here on lands here, and the decoder and any surface are released.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface)
            cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Checked from the header alone, before any pixel is decoded.
    if (!withinBudget(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // libjpeg-turbo then writes four bytes per pixel, in the order blue, green, red, padding. That
    // is RGB24's layout in memory on a little-endian machine.
    info.out_color_space = JCS_EXT_BGRX;
    Size full { double(info.image_width), double(info.image_height) };
    info.scale_num = jpegScale(full, coverSize(full, needed));
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    if (info.output_width == 0 || info.output_height == 0) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    reduced = info.output_width < info.image_width || info.output_height < info.image_height;
    // Keeps the declared size, so reducedTo measures the cover against it and not against the
    // output rounded to eighths.
    picture = { double(info.image_width), double(info.image_height) };
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(info.output_width), int(info.output_height));
    // Within the pixel budget but wider or taller than any surface (32767 pixels): no image.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    while (info.output_scanline < info.output_height) {
        // Scanlines go straight into the surface's rows, one at a time.
        JSAMPROW row = data + size_t(info.output_scanline) * size_t(stride);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    cairo_surface_mark_dirty(surface);
    return surface;
}

RsvgHandle* openSvg(std::string_view source, double& width, double& height)
{
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(source.data()), source.size(), &error);
    if (!handle) {
        if (error)
            g_error_free(error);
        return nullptr;
    }
    // At 72 dpi a length in points equals the same number of pixels.
    rsvg_handle_set_dpi(handle, 72);
    // Documents without a usable intrinsic size (infinite, zero or negative) are refused, and
    // their handle is released.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || !std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) {
        g_object_unref(handle);
        return nullptr;
    }
    return handle;
}

// The document drawn over width x height pixels as a bitmap of it would be stretched there: its
// own viewport keeps its proportions, the drawing scales each direction apart.
cairo_surface_t* renderSvgHandle(RsvgHandle* handle, double intrinsicWidth, double intrinsicHeight, int width, int height)
{
    if (!withinBudget(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0))))
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    GError* error = nullptr;
    cairo_t* cr = cairo_create(surface);
    // Example: an intrinsic 24x24 document rendered to 48x24 is drawn at scale 2 across and 1
    // down.
    cairo_scale(cr, width / intrinsicWidth, height / intrinsicHeight);
    RsvgRectangle viewport { 0, 0, intrinsicWidth, intrinsicHeight };
    bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    if (error)
        g_error_free(error);
    if (!ok) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return withoutAlphaIfOpaque(surface);
}

cairo_surface_t* renderSvg(std::string_view source, double scale)
{
    double width = 0;
    double height = 0;
    RsvgHandle* handle = openSvg(source, width, height);
    if (!handle)
        return nullptr;
    // Rounded up so a fractional size is fully covered: 24.5 points at scale 2 gives 49 pixels.
    double pixelWidth = std::ceil(width * scale);
    double pixelHeight = std::ceil(height * scale);
    cairo_surface_t* surface = nullptr;
    // Capping at 1e9 keeps the double-to-integer conversion in range for huge scales; the budget
    // check then refuses such sizes.
    if (withinBudget(uint64_t(std::min(pixelWidth, 1e9)), uint64_t(std::min(pixelHeight, 1e9))))
        surface = renderSvgHandle(handle, width, height, int(pixelWidth), int(pixelHeight));
    g_object_unref(handle);
    return surface;
}

cairo_surface_t* renderSvgToSize(std::string_view source, int width, int height)
{
    double intrinsicWidth = 0;
    double intrinsicHeight = 0;
    RsvgHandle* handle = openSvg(source, intrinsicWidth, intrinsicHeight);
    if (!handle)
        return nullptr;
    cairo_surface_t* surface = renderSvgHandle(handle, intrinsicWidth, intrinsicHeight, width, height);
    g_object_unref(handle);
    return surface;
}

std::mutex& namedMutex()
{
    // Function-local statics, created on first use and shared by every thread.
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::shared_ptr<Image>>& namedCache()
{
    static std::map<std::string, std::shared_ptr<Image>> cache;
    return cache;
}

}

std::shared_ptr<Image> Image::decode(std::string_view bytes, Size neededPixels)
{
    cairo_surface_t* surface = nullptr;
    bool reduced = false;
    Size picture;
    // Only the PNG signature and the JPEG start-of-image marker are recognised; any other bytes
    // give null.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        surface = decodePng(bytes);
    else if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8)
        surface = decodeJpeg(bytes, neededPixels, reduced, picture);
    if (!surface)
        return nullptr;
    // PNG decoding leaves picture unset, so the bitmap's own size stands for it.
    if (picture.width <= 0 || picture.height <= 0)
        picture = { double(cairo_image_surface_get_width(surface)), double(cairo_image_surface_get_height(surface)) };
    // An empty neededPixels keeps the full size, but the result may still lose its alpha channel.
    surface = reducedTo(surface, picture, neededPixels, reduced);
    auto image = std::shared_ptr<Image>(new Image(surface, 1));
    image->m_reduced = reduced;
    return image;
}

static std::mutex s_resourcesMutex;
static std::string s_resourcesDirectory;

void Image::setResourcesDirectory(std::string folder)
{
    std::lock_guard lock(s_resourcesMutex);
    s_resourcesDirectory = std::move(folder);
}

std::shared_ptr<Image> Image::fromSvg(std::string_view source, double scale)
{
    // Written negated so that NaN is also refused; scales above 8 give null.
    if (!(scale > 0 && scale <= 8))
        return nullptr;
    cairo_surface_t* surface = renderSvg(source, scale);
    if (!surface)
        return nullptr;
    auto image = std::shared_ptr<Image>(new Image(surface, scale));
    // Kept so scaledSurface can re-render the drawing at a new size instead of stretching the
    // bitmap.
    image->m_vectorSource = source;
    return image;
}

std::string Image::resourcesDirectory()
{
    {
        std::lock_guard lock(s_resourcesMutex);
        // A folder set through setResourcesDirectory wins. Otherwise the path lies under the
        // compile-time source directory, or is a relative "resources".
        if (!s_resourcesDirectory.empty())
            return s_resourcesDirectory;
    }
#ifdef TAMSOLA_SOURCE_DIR
    return std::string(TAMSOLA_SOURCE_DIR) + "/resources";
#else
    return "resources";
#endif
}

void Image::clearNamedCache()
{
    std::lock_guard lock(namedMutex());
    namedCache().clear();
}

std::shared_ptr<Image> Image::named(const std::string& name)
{
    // Names with "/" or ".." are refused, so lookups stay inside the images folder.
    if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos)
        return nullptr;
    // The lock is held through reading and decoding, so concurrent lookups of any names wait for
    // each other.
    std::lock_guard lock(namedMutex());
    auto& cache = namedCache();
    // The key is the name as given, so "icon" and "icon.png" are separate entries for the same
    // file. A failed lookup is also cached, as null, until clearNamedCache.
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    namespace fs = std::filesystem;
    fs::path dir = fs::path(resourcesDirectory()) / "images";
    std::string base = name;
    for (const char* ext : { ".png", ".svg", ".jpg" }) {
        // Each listed extension, all four characters long, is stripped from the end: "icon.png"
        // gives "icon".
        if (base.size() > 4 && base.ends_with(ext))
            base.resize(base.size() - 4);
    }
    std::shared_ptr<Image> image;
    std::error_code ec;
    // An unreadable file gives empty bytes, which decode turns into null.
    auto readFile = [](const fs::path& path) {
        std::string bytes;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                bytes.append(buffer, n);
            std::fclose(f);
        }
        return bytes;
    };
    // Preference order: "@2x.png" at scale 2, then plain PNG at 1, then SVG rendered at scale 2,
    // then JPEG at 1. An error from exists counts as the file not being there.
    if (fs::exists(dir / (base + "@2x.png"), ec)) {
        // The decoded surface is re-wrapped at scale 2 with its own reference; the temporary Image
        // and its reduced flag are dropped.
        if (auto decoded = decode(readFile(dir / (base + "@2x.png"))))
            image = std::shared_ptr<Image>(new Image(cairo_surface_reference(decoded->surface()), 2));
    } else if (fs::exists(dir / (base + ".png"), ec)) {
        image = decode(readFile(dir / (base + ".png")));
    } else if (fs::exists(dir / (base + ".svg"), ec)) {
        image = fromSvg(readFile(dir / (base + ".svg")), 2);
    } else if (fs::exists(dir / (base + ".jpg"), ec)) {
        image = decode(readFile(dir / (base + ".jpg")));
    }
    cache.emplace(name, image);
    return image;
}

}
