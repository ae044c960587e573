/*
 * Draws onto a Cairo context: rectangles, rounded shapes, ellipses, lines, polygons, arcs,
 * shadows, images and text. When an ink rectangle is set, each drawing call grows it by the device
 * pixels it touches, through addInk. Rounded fills, rounded borders and rounded clips go through
 * antialiased coverage masks kept in a per-thread least-recently-used cache. That happens only
 * under an axis-aligned, uniformly scaled transform with the OVER operator and a rectangular clip;
 * otherwise they fall back to Cairo paths. Shadows use blurred masks from a second cache.
 * beginRoundedClip and beginLayer push Cairo groups, so each must be followed by its matching end
 * call.
 */
#include "kit/render/Painter.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <optional>
#include <vector>

#include <pango/pangocairo.h>

#include "kit/render/Image.h"
#include "kit/render/TextLayout.h"

namespace kit {

// m_scale is kept apart from the context's matrix: addInk converts device pixels back to points
// with it, shadow masks are rasterized at it, and paintKept hands it to the painter it creates.
Painter::Painter(cairo_t* cr, double scale)
    : m_cr(cr)
    , m_scale(scale)
{
}

static void setColor(cairo_t* cr, const Color& c)
{
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

static void roundedRectPath(cairo_t* cr, const Rect& r, double radius)
{
    // The radius is limited to half the shorter side, so a 100×20 rectangle with radius 15 gets
    // radius 10 and round ends. A negative or zero radius gives a plain rectangle.
    radius = std::max(0.0, std::min(radius, std::min(r.width(), r.height()) / 2));
    if (radius <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    // A new sub-path keeps the first arc from being joined by a line to whatever point the path
    // was at. The arcs then go clockwise in y-down space from the top-right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

namespace {

// Surfaces made once and painted many times, kept by everything that shapes them, the least
// recently used dropped first once they hold more than a budget of bytes. A surface is made from
// its key alone, so what it paints does not depend on whether it was kept.
template<typename Key>
class KeptSurfaces {
public:
    // maximumBytes is a budget counted as stride × height of every surface held.
    explicit KeptSurfaces(size_t maximumBytes)
        : m_maximumBytes(maximumBytes)
    {
    }
    ~KeptSurfaces()
    {
        // The cache owns its surfaces. Callers only borrow the pointer get returns, and a later
        // get that evicts the surface destroys it, so it must be used before the next get.
        for (auto& [key, entry] : m_entries)
            cairo_surface_destroy(entry.surface);
    }
    KeptSurfaces(const KeptSurfaces&) = delete;
    KeptSurfaces& operator=(const KeptSurfaces&) = delete;

    // On a hit the key moves to the back of m_order, the most recently used end, and nothing is
    // made. On a miss, make() must return an image surface, which the cache takes over.
    template<typename Make>
    cairo_surface_t* get(const Key& key, const Make& make)
    {
        if (auto it = m_entries.find(key); it != m_entries.end()) {
            m_order.splice(m_order.end(), m_order, it->second.place);
            return it->second.surface;
        }
        cairo_surface_t* surface = make();
        cairo_surface_flush(surface);
        size_t bytes = size_t(cairo_image_surface_get_stride(surface)) * size_t(cairo_image_surface_get_height(surface));
        m_order.push_back(key);
        m_entries.emplace(key, Entry { surface, bytes, std::prev(m_order.end()) });
        m_bytes += bytes;
        // Eviction stops at one entry. The newest surface sits at the back, so it survives even
        // when it alone exceeds the budget. Example: a 10 MiB entry plus a new 8 MiB one is 18 MiB
        // over a 16 MiB budget, so the 10 MiB one goes.
        while (m_bytes > m_maximumBytes && m_order.size() > 1) {
            auto victim = m_entries.find(m_order.front());
            m_bytes -= victim->second.bytes;
            cairo_surface_destroy(victim->second.surface);
            m_entries.erase(victim);
            m_order.pop_front();
        }
        return surface;
    }

private:
    struct Entry {
        cairo_surface_t* surface;
        size_t bytes;
        // place points into m_order so a hit can splice the key to the back in constant time. List
        // iterators stay valid across splices and other erasures.
        typename std::list<Key>::iterator place;
    };
    size_t m_maximumBytes;
    // std::map needs Key ordered; the key types supply it with a defaulted <=>. Doubles compare
    // exactly, so only identical values share an entry.
    std::map<Key, Entry> m_entries;
    std::list<Key> m_order;
    size_t m_bytes { 0 };
};

// Coverage masks of rounded rectangles and of their borders, in device pixels, kept by shape and
// by where the shape starts within its first pixel. A list repeats the same cards and round
// pictures row after row, and rasterizing their curves is most of the cost of a frame.
struct ShapeKey {
    // All in device pixels. phaseX and phaseY are the fraction of a pixel, in [0, 1), at which the
    // shape starts, so the same shape at whole-pixel offsets shares one mask.
    double width, height, radius, lineWidth, phaseX, phaseY;
    auto operator<=>(const ShapeKey&) const = default;
};

cairo_surface_t* shapeMask(const ShapeKey& key)
{
    // One cache per thread, 16 MiB each, so threads never share a surface.
    thread_local KeptSurfaces<ShapeKey> kept(16 << 20);
    return kept.get(key, [&] {
        // The mask covers the phase plus the extent, rounded up. Example: phase 0.3 and width 40.5
        // give ceil(40.8) = 41 pixels.
        int width = static_cast<int>(std::ceil(key.phaseX + key.width));
        int height = static_cast<int>(std::ceil(key.phaseY + key.height));
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
        cairo_t* cr = cairo_create(mask);
        // Drawing at the phase reproduces the antialiasing the shape would get at its real
        // position on the target.
        cairo_translate(cr, key.phaseX, key.phaseY);
        Rect shape { 0, 0, key.width, key.height };
        if (key.lineWidth > 0) {
            cairo_set_line_width(cr, key.lineWidth);
            // A border is stroked on a path inset by half the line width, so the stroke's outer
            // edge lies on the shape's edge. The inner radius shrinks by the same half width.
            roundedRectPath(cr, shape.insetBy(key.lineWidth / 2, key.lineWidth / 2), std::max(0.0, key.radius - key.lineWidth / 2));
            cairo_stroke(cr);
        } else {
            roundedRectPath(cr, shape, key.radius);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        return mask;
    });
}

// Where a rectangle lies in device space.
Rect deviceRect(cairo_t* cr, const Rect& r)
{
    // All four corners are transformed and their bounding box taken, so under a rotation the
    // result encloses the turned rectangle.
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (double x : { r.minX(), r.maxX() }) {
        for (double y : { r.minY(), r.maxY() }) {
            double dx = x, dy = y;
            cairo_user_to_device(cr, &dx, &dy);
            left = std::min(left, dx);
            right = std::max(right, dx);
            top = std::min(top, dy);
            bottom = std::max(bottom, dy);
        }
    }
    return { left, top, right - left, bottom - top };
}

}

std::optional<Painter::KeptMask> Painter::keptMask(const Rect& r, double radius, double lineWidth)
{
    cairo_matrix_t matrix;
    cairo_get_matrix(m_cr, &matrix);
    // Any shear, rotation, non-positive or unequal scale, or other operator returns nullopt,
    // telling the caller to fill a path instead.
    if (matrix.xy != 0 || matrix.yx != 0 || matrix.xx <= 0 || matrix.xx != matrix.yy || cairo_get_operator(m_cr) != CAIRO_OPERATOR_OVER)
        return std::nullopt;
    double scale = matrix.xx;
    if (r.width() * scale > 4096 || r.height() * scale > 4096)
        return std::nullopt;
    // Under a clip that is not made of rectangles Cairo composites a mask differently depending on
    // what else clips it; a path filled there comes out the same either way.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(m_cr);
    // Cairo reports a status other than success when the clip cannot be listed as rectangles.
    bool rectangular = clip->status == CAIRO_STATUS_SUCCESS;
    cairo_rectangle_list_destroy(clip);
    if (!rectangular)
        return std::nullopt;
    // The radius is clamped the way roundedRectPath clamps it, so the key and the corner extents
    // below use the radius actually drawn.
    radius = std::min(radius, std::min(r.width(), r.height()) / 2);
    double x = r.x(), y = r.y();
    cairo_user_to_device(m_cr, &x, &y);
    // left and top are the whole device pixel where the mask's origin lands, and the remainder is
    // the phase. Example: x = 10.25 gives left 10 and phaseX 0.25. The matrix's translation is not
    // part of the key.
    double left = std::floor(x), top = std::floor(y);
    ShapeKey key { r.width() * scale, r.height() * scale, radius * scale, lineWidth * scale, x - left, y - top };
    if (key.width <= 0 || key.height <= 0)
        return std::nullopt;
    KeptMask kept;
    kept.mask = shapeMask(key);
    kept.left = left;
    kept.top = top;
    kept.right = left + cairo_image_surface_get_width(kept.mask);
    kept.bottom = top + cairo_image_surface_get_height(kept.mask);
    // across is how far the curve, or for a border the wider of curve and line, reaches in from
    // each side. The corner bounds round inward so that each corner square holds the whole curve.
    // Example: x 10.25 and radius 16 device pixels give cornerLeft = ceil(26.25) = 27.
    double across = lineWidth > 0 ? std::max(key.radius, key.lineWidth) : key.radius;
    kept.cornerLeft = std::ceil(x + across);
    kept.cornerRight = std::floor(x + key.width - across);
    kept.cornerTop = std::ceil(y + across);
    kept.cornerBottom = std::floor(y + key.height - across);
    // The edge bounds mark the pixels within lineWidth of each side. For a fill lineWidth is 0, so
    // with x 10.25 edgeLeft is 11 and the partly covered column 10 still goes through the mask.
    kept.edgeLeft = std::ceil(x + key.lineWidth);
    kept.edgeRight = std::floor(x + key.width - key.lineWidth);
    kept.edgeTop = std::ceil(y + key.lineWidth);
    kept.edgeBottom = std::floor(y + key.height - key.lineWidth);
    return kept;
}

// Composites the current source through the mask: only the corner squares and the edges go
// through it; with `middle` (a fill) the rest, which the mask covers fully, as plain rectangles,
// and without (a border), where the mask covers nothing, not at all.
void Painter::paintThrough(const KeptMask& kept, bool middle)
{
    // The mask's bounds are in device pixels, so everything here runs under the identity matrix.
    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    // Each piece clips to its device rectangle and composites the whole mask at its origin, so
    // only that piece of the mask is drawn.
    auto throughMask = [&](double x0, double y0, double x1, double y1) {
        if (x1 <= x0 || y1 <= y0)
            return;
        cairo_save(m_cr);
        cairo_rectangle(m_cr, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(m_cr);
        cairo_mask_surface(m_cr, kept.mask, kept.left, kept.top);
        cairo_restore(m_cr);
    };
    auto plain = [&](double x0, double y0, double x1, double y1) {
        if (x1 > x0 && y1 > y0)
            cairo_rectangle(m_cr, x0, y0, x1 - x0, y1 - y0);
    };
    double cl = kept.cornerLeft, ct = kept.cornerTop, cr = kept.cornerRight, cb = kept.cornerBottom;
    // When the corner squares meet or the edge bands cross there is no middle to split off, so the
    // mask is used once over its whole area.
    if (cr <= cl || cb <= ct || kept.edgeRight <= kept.edgeLeft || kept.edgeBottom <= kept.edgeTop) {
        throughMask(kept.left, kept.top, kept.right, kept.bottom);
    } else {
        // Four corner squares, then the four edge bands between them. The bands are as deep as the
        // line width, or one partial pixel for a fill.
        throughMask(kept.left, kept.top, cl, ct);
        throughMask(cr, kept.top, kept.right, ct);
        throughMask(kept.left, cb, cl, kept.bottom);
        throughMask(cr, cb, kept.right, kept.bottom);
        throughMask(cl, kept.top, cr, kept.edgeTop);
        throughMask(cl, kept.edgeBottom, cr, kept.bottom);
        throughMask(kept.left, ct, kept.edgeLeft, cb);
        throughMask(kept.edgeRight, ct, kept.right, cb);
        // The fully covered inside is added as up to three non-overlapping rectangles: the central
        // column between the corner columns, and the side pieces between each edge band and corner
        // column. One fill paints them with the current source.
        if (middle) {
            plain(cl, kept.edgeTop, cr, kept.edgeBottom);
            plain(kept.edgeLeft, ct, cl, cb);
            plain(cr, ct, kept.edgeRight, cb);
            cairo_fill(m_cr);
        }
    }
    cairo_restore(m_cr);
}

bool Painter::maskRoundedRect(const Rect& r, double radius, double lineWidth)
{
    // lineWidth 0 or less means a fill. A false return leaves the context untouched so the caller
    // can draw a path.
    auto kept = keptMask(r, radius, lineWidth);
    if (!kept)
        return false;
    paintThrough(*kept, lineWidth <= 0);
    return true;
}

bool Painter::beginRoundedClip(const Rect& r, double radius)
{
    // A false return means no group was pushed and no clip was set, and endRoundedClip must not be
    // called for it.
    if (radius <= 0)
        return false;
    auto kept = keptMask(r, radius, 0);
    if (!kept)
        return false;
    // With radius 0 and an axis-aligned matrix this clips to the whole device pixels the rectangle
    // touches. That clip is not undone by endRoundedClip; a save and restore around the pair
    // removes it.
    clipRoundedRect(r, 0);
    cairo_push_group(m_cr);
    // Kept as a stack so nested rounded clips end in reverse order, each with its own mask.
    m_roundedClips.push_back(*kept);
    return true;
}

void Painter::endRoundedClip()
{
    // Without a matching begin this does nothing, since no group was pushed.
    if (m_roundedClips.empty())
        return;
    KeptMask kept = m_roundedClips.back();
    m_roundedClips.pop_back();
    cairo_pop_group_to_source(m_cr);
    // The group becomes the source and is painted through the fill mask, which drops what was
    // drawn outside the rounded corners.
    paintThrough(kept, true);
}

KeptPicture::~KeptPicture()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

bool Painter::paintKept(KeptPicture& kept, const Rect& r, uint64_t version, const std::function<void(Painter&)>& paint)
{
    cairo_matrix_t matrix;
    cairo_get_matrix(m_cr, &matrix);
    // The same conditions as keptMask. On false the caller must draw directly.
    if (matrix.xy != 0 || matrix.yx != 0 || matrix.xx <= 0 || matrix.xx != matrix.yy || cairo_get_operator(m_cr) != CAIRO_OPERATOR_OVER)
        return false;
    double scale = matrix.xx;
    double width = r.width() * scale, height = r.height() * scale;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return false;
    double x = r.x(), y = r.y();
    cairo_user_to_device(m_cr, &x, &y);
    double left = std::floor(x), top = std::floor(y);
    double phaseX = x - left, phaseY = y - top;
    // The picture is redrawn when the version, scale, device size or sub-pixel phase changes.
    // Moving it by whole device pixels reuses the surface.
    if (!kept.m_surface || kept.m_version != version || kept.m_scale != scale || kept.m_width != width || kept.m_height != height
        || kept.m_phaseX != phaseX || kept.m_phaseY != phaseY) {
        if (kept.m_surface)
            cairo_surface_destroy(kept.m_surface);
        kept.m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(phaseX + width)), int(std::ceil(phaseY + height)));
        cairo_t* cr = cairo_create(kept.m_surface);
        // After the translation and scale, paint draws in points with r's origin at (0, 0).
        cairo_translate(cr, phaseX, phaseY);
        cairo_scale(cr, scale, scale);
        // The inner painter gets this painter's scale, not the context's matrix.
        Painter painter(cr, m_scale);
        paint(painter);
        cairo_destroy(cr);
        // The flush comes before the surface is used as a source.
        cairo_surface_flush(kept.m_surface);
        kept.m_version = version;
        kept.m_scale = scale;
        kept.m_width = width;
        kept.m_height = height;
        kept.m_phaseX = phaseX;
        kept.m_phaseY = phaseY;
    }
    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    // The kept surface is copied one to one onto whole device pixels, starting at left and top.
    cairo_set_source_surface(m_cr, kept.m_surface, left, top);
    cairo_rectangle(m_cr, left, top, cairo_image_surface_get_width(kept.m_surface), cairo_image_surface_get_height(kept.m_surface));
    cairo_fill(m_cr);
    cairo_restore(m_cr);
    addInk(r);
    return true;
}

void Painter::addInk(const Rect& r, double outset)
{
    // A rectangle of zero size still counts; only negative sizes are skipped.
    if (!m_ink || r.size.width < 0 || r.size.height < 0)
        return;
    // outset grows r on every side, for strokes whose line reaches beyond the path. Example at
    // m_scale 2: device 20.3 to 41.1 rounds out to 20 to 42, which is 10 to 21 points, and the
    // extra pixel makes it 9.5 to 21.5.
    Rect device = deviceRect(m_cr, r.insetBy(-outset, -outset));
    double left = device.minX(), top = device.minY(), right = device.maxX(), bottom = device.maxY();
    // A pixel's worth around every shape: antialiasing reaches into the pixels an edge touches.
    Rect touched { std::floor(left) / m_scale, std::floor(top) / m_scale, (std::ceil(right) - std::floor(left)) / m_scale,
        (std::ceil(bottom) - std::floor(top)) / m_scale };
    *m_ink = m_ink->unite(touched.insetBy(-1 / m_scale, -1 / m_scale));
}

void Painter::save()
{
    cairo_save(m_cr);
}

void Painter::restore()
{
    cairo_restore(m_cr);
}

void Painter::translate(double dx, double dy)
{
    cairo_translate(m_cr, dx, dy);
}

void Painter::clipRect(const Rect& r)
{
    cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
    cairo_clip(m_cr);
}

void Painter::clipRoundedRect(const Rect& r, double radius)
{
    cairo_matrix_t matrix;
    cairo_get_matrix(m_cr, &matrix);
    // A rounded, rotated or sheared clip uses the path itself.
    if (radius > 0 || matrix.xy != 0 || matrix.yx != 0) {
        roundedRectPath(m_cr, r, radius);
        cairo_clip(m_cr);
        return;
    }
    // A square-cornered clip takes in every device pixel the rectangle touches, as a layer's
    // backing store does.
    Rect device = deviceRect(m_cr, r);
    // The clip snaps outward to whole pixels. Example: device 10.4 to 20.6 becomes 10 to 21.
    double left = std::floor(device.minX()), right = std::ceil(device.maxX());
    double top = std::floor(device.minY()), bottom = std::ceil(device.maxY());
    cairo_identity_matrix(m_cr);
    cairo_rectangle(m_cr, left, top, right - left, bottom - top);
    cairo_clip(m_cr);
    // The clip keeps its device shape, so the caller's matrix can be put back afterwards.
    cairo_set_matrix(m_cr, &matrix);
}

void Painter::beginLayer()
{
    // Pair with endLayer: everything drawn in between is composited once with the given alpha.
    cairo_push_group(m_cr);
}

void Painter::endLayer(double alpha)
{
    cairo_pop_group_to_source(m_cr);
    cairo_paint_with_alpha(m_cr, alpha);
}

void Painter::fillRect(const Rect& r, const Color& c)
{
    if (c.isClear() || r.isEmpty())
        return;
    setColor(m_cr, c);
    cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
    cairo_fill(m_cr);
    addInk(r);
}

void Painter::fillRoundedRect(const Rect& r, double radius, const Color& c)
{
    if (c.isClear() || r.isEmpty())
        return;
    setColor(m_cr, c);
    // The mask path is tried only with corners. When it refuses, the path is filled with the
    // colour already set as source.
    if (radius <= 0 || !maskRoundedRect(r, radius, 0)) {
        roundedRectPath(m_cr, r, radius);
        cairo_fill(m_cr);
    }
    addInk(r);
}

void Painter::strokeRect(const Rect& r, const Color& c, double lineWidth)
{
    strokeRoundedRect(r, 0, c, lineWidth);
}

void Painter::strokeRoundedRect(const Rect& r, double radius, const Color& c, double lineWidth)
{
    if (c.isClear() || lineWidth <= 0 || r.isEmpty())
        return;
    setColor(m_cr, c);
    if (radius <= 0 || !maskRoundedRect(r, radius, lineWidth)) {
        cairo_set_line_width(m_cr, lineWidth);
        roundedRectPath(m_cr, r.insetBy(lineWidth / 2, lineWidth / 2), std::max(0.0, radius - lineWidth / 2));
        cairo_stroke(m_cr);
    }
    addInk(r);
}

void Painter::fillEllipse(const Rect& r, const Color& c)
{
    if (c.isClear() || r.isEmpty())
        return;
    setColor(m_cr, c);
    // The unit circle is scaled into the ellipse. The path keeps its device shape after the
    // restore, so only the transform is dropped.
    cairo_save(m_cr);
    cairo_translate(m_cr, r.midX(), r.midY());
    cairo_scale(m_cr, r.width() / 2, r.height() / 2);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(m_cr);
    cairo_fill(m_cr);
    addInk(r);
}

void Painter::strokeEllipse(const Rect& r, const Color& c, double lineWidth)
{
    if (c.isClear() || r.isEmpty())
        return;
    Rect inner = r.insetBy(lineWidth / 2, lineWidth / 2);
    setColor(m_cr, c);
    cairo_save(m_cr);
    cairo_translate(m_cr, inner.midX(), inner.midY());
    cairo_scale(m_cr, inner.width() / 2, inner.height() / 2);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    // Restoring before the stroke sets the line width in the unscaled space, so the line is even
    // all round and not stretched with the ellipse.
    cairo_restore(m_cr);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_stroke(m_cr);
    // The outset covers the stroke. Its outer edge lies on r once the path is inset by half the
    // line width.
    addInk(r, lineWidth);
}

void Painter::drawLine(Point from, Point to, const Color& c, double lineWidth)
{
    setColor(m_cr, c);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_move_to(m_cr, from.x, from.y);
    cairo_line_to(m_cr, to.x, to.y);
    cairo_stroke(m_cr);
    // The endpoints' bounding box, grown by the line width, covers the line's thickness on any
    // slope.
    addInk({ std::min(from.x, to.x), std::min(from.y, to.y), std::abs(to.x - from.x), std::abs(to.y - from.y) }, lineWidth);
}

void Painter::fillPolygon(const std::vector<Point>& points, const Color& c)
{
    if (points.size() < 3 || c.isClear())
        return;
    setColor(m_cr, c);
    cairo_move_to(m_cr, points[0].x, points[0].y);
    // The bounding box for the ink is gathered while the path is built.
    double left = points[0].x, top = points[0].y, right = left, bottom = top;
    for (size_t i = 1; i < points.size(); ++i) {
        cairo_line_to(m_cr, points[i].x, points[i].y);
        left = std::min(left, points[i].x);
        right = std::max(right, points[i].x);
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    cairo_close_path(m_cr);
    cairo_fill(m_cr);
    addInk({ left, top, right - left, bottom - top });
}

void Painter::strokeArc(Point center, double radius, double startAngle, double endAngle, const Color& c, double lineWidth)
{
    setColor(m_cr, c);
    cairo_set_line_width(m_cr, lineWidth);
    // Round caps apply only to this arc; they are set back to butt, Cairo's default, which the
    // other strokes rely on.
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
    // A new sub-path keeps the arc from being joined to the previous current point.
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, center.x, center.y, radius, startAngle, endAngle);
    cairo_stroke(m_cr);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
    // The ink is the full circle's box whatever the angles, grown by the line width.
    addInk({ center.x - radius, center.y - radius, 2 * radius, 2 * radius }, lineWidth);
}

namespace {

// Blurred shadow masks, kept by everything that shapes them (the blur is the costly part).
struct ShadowKey {
    // Sizes, radius and blur are in points, with the scale that rasterizes them. Position is not
    // part of the key, so same-sized shadows share one mask.
    double width, height, radius, blur, scale;
    auto operator<=>(const ShadowKey&) const = default;
};

// How far a shadow's blur reaches beyond its rectangle, in points.
double shadowPad(double blur)
{
    // Example: blur 10 gives ceil(15) + 1 = 16 points on each side.
    return std::ceil(blur * 1.5) + 1;
}

// A separable box blur of radius r: rows from a into tmp, then columns from tmp back into a. Each
// value becomes the mean of 2r + 1 samples, and samples past the border repeat the border value. r
// of 0 or less leaves a unchanged.
void boxBlur(std::vector<float>& a, std::vector<float>& tmp, int w, int h, int r)
{
    if (r <= 0)
        return;
    float scale = 1.0f / float(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        float sum = 0;
        float* row = &a[size_t(y) * w];
        float* out = &tmp[size_t(y) * w];
        // The running sum starts as the window centred on the first sample. Each step adds the
        // entering sample and subtracts the leaving one.
        for (int x = -r; x <= r; ++x)
            sum += row[std::clamp(x, 0, w - 1)];
        for (int x = 0; x < w; ++x) {
            out[x] = sum * scale;
            sum += row[std::min(x + r + 1, w - 1)] - row[std::max(x - r, 0)];
        }
    }
    for (int x = 0; x < w; ++x) {
        float sum = 0;
        for (int y = -r; y <= r; ++y)
            sum += tmp[size_t(std::clamp(y, 0, h - 1)) * w + x];
        for (int y = 0; y < h; ++y) {
            a[size_t(y) * w + x] = sum * scale;
            sum += tmp[size_t(std::min(y + r + 1, h - 1)) * w + x] - tmp[size_t(std::max(y - r, 0)) * w + x];
        }
    }
}

cairo_surface_t* shadowMask(const ShadowKey& key)
{
    // One cache of 16 MiB, not one per thread.
    static KeptSurfaces<ShadowKey> kept(16 << 20);
    return kept.get(key, [&] {
        double pad = shadowPad(key.blur);
        double scale = key.scale;
        // The pixel size includes the pad on both sides. Example: 100×50 points, blur 10 and scale
        // 2 give pad 16, so 264×164 pixels.
        int w = static_cast<int>(std::ceil((key.width + 2 * pad) * scale));
        int h = static_cast<int>(std::ceil((key.height + 2 * pad) * scale));
        cairo_surface_t* shape = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* cr = cairo_create(shape);
        cairo_scale(cr, scale, scale);
        roundedRectPath(cr, { pad, pad, key.width, key.height }, key.radius);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(shape);
        int stride = cairo_image_surface_get_stride(shape);
        unsigned char* data = cairo_image_surface_get_data(shape);
        std::vector<float> a(size_t(w) * h);
        std::vector<float> tmp(size_t(w) * h);
        // A8 rows can be padded, so they are read through the stride.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                a[size_t(y) * w + x] = data[y * stride + x];
        // Three box passes of radius blur × scale / 2 approximate a Gaussian. Example: blur 10 at
        // scale 2 gives r = 10 pixels.
        int r = std::max(0, static_cast<int>(std::lround(key.blur * scale / 2)));
        for (int pass = 0; pass < 3; ++pass)
            boxBlur(a, tmp, w, h, r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data[y * stride + x] = static_cast<unsigned char>(std::clamp(a[size_t(y) * w + x], 0.0f, 255.0f));
        // The pixels were written directly, so Cairo is told before the surface is used.
        cairo_surface_mark_dirty(shape);
        // The device scale lets the mask be placed in points: at (x, y) it covers the whole padded
        // rectangle.
        cairo_surface_set_device_scale(shape, scale, scale);
        return shape;
    });
}

}

void Painter::fillShadow(const Rect& r, double cornerRadius, const Color& c, double opacity, Size offset, double blurRadius, bool interiorCovered)
{
    if (opacity <= 0 || r.isEmpty() || c.isClear())
        return;
    double blur = std::max(0.0, blurRadius);
    cairo_surface_t* mask = shadowMask({ r.width(), r.height(), cornerRadius, blur, m_scale });
    double pad = shadowPad(blur);
    double x = r.x() + offset.width - pad;
    double y = r.y() + offset.height - pad;
    Rect whole { x, y, r.width() + 2 * pad, r.height() + 2 * pad };
    cairo_save(m_cr);
    // The opacity multiplies the colour's own alpha.
    setColor(m_cr, c.withAlpha(c.alpha * opacity));
    // hidden is r inset by the clamped corner radius plus 1 point, the part an opaque view in
    // front surely covers.
    double inset = std::min(cornerRadius, std::min(r.width(), r.height()) / 2) + 1;
    Rect hidden = r.insetBy(inset, inset);
    // When the interior is not covered, or the inset leaves nothing, the whole mask is composited.
    if (!interiorCovered || hidden.isEmpty()) {
        cairo_mask_surface(m_cr, mask, x, y);
    } else {
        // Only the ring around the view shows; its opaque background covers the rest.
        const Rect strips[] = {
            { whole.x(), whole.y(), whole.width(), hidden.y() - whole.y() },
            { whole.x(), hidden.maxY(), whole.width(), whole.maxY() - hidden.maxY() },
            { whole.x(), hidden.y(), hidden.x() - whole.x(), hidden.height() },
            { hidden.maxX(), hidden.y(), whole.maxX() - hidden.maxX(), hidden.height() },
        };
        for (const Rect& strip : strips) {
            if (strip.isEmpty())
                continue;
            cairo_save(m_cr);
            cairo_rectangle(m_cr, strip.x(), strip.y(), strip.width(), strip.height());
            cairo_clip(m_cr);
            cairo_mask_surface(m_cr, mask, x, y);
            cairo_restore(m_cr);
        }
    }
    cairo_restore(m_cr);
    addInk(whole);
}

static cairo_filter_t filterFor(double scaleX, double scaleY)
{
    // A shrink below 0.75 on either axis uses the better filter. Example: a 200-pixel image in 100
    // device pixels is 0.5, so GOOD is used.
    return (scaleX < 0.75 || scaleY < 0.75) ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR;
}

void Painter::drawImage(const Image& image, const Rect& dest, ContentMode mode, double alpha)
{
    Size size = image.size();
    if (size.width <= 0 || size.height <= 0 || dest.isEmpty() || alpha <= 0)
        return;
    Rect target = dest;
    switch (mode) {
    case ContentMode::ScaleToFill:
        break;
    // Fit takes the smaller ratio, fill the larger. Example: a 400×200 image in 100×100 fits at
    // 0.25 as 100×50, or fills at 0.5 as 200×100. target can then reach past dest, and nothing
    // here clips to dest.
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        double sx = dest.width() / size.width;
        double sy = dest.height() / size.height;
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        double w = size.width * s;
        double h = size.height * s;
        target = { dest.midX() - w / 2, dest.midY() - h / 2, w, h };
        break;
    }
    // Every other mode keeps the picture's own point size, centred, with the named sides pinned to
    // dest.
    default: {
        double x = dest.midX() - size.width / 2;
        double y = dest.midY() - size.height / 2;
        if (mode == ContentMode::Top || mode == ContentMode::TopLeft || mode == ContentMode::TopRight)
            y = dest.y();
        if (mode == ContentMode::Bottom || mode == ContentMode::BottomLeft || mode == ContentMode::BottomRight)
            y = dest.maxY() - size.height;
        if (mode == ContentMode::Left || mode == ContentMode::TopLeft || mode == ContentMode::BottomLeft)
            x = dest.x();
        if (mode == ContentMode::Right || mode == ContentMode::TopRight || mode == ContentMode::BottomRight)
            x = dest.maxX() - size.width;
        target = { x, y, size.width, size.height };
        break;
    }
    }
    // Pictures sit on whole device pixels, as the platform aligns them: the bitmap is resampled
    // once to the pixel size it covers and then copied without filtering. That size follows from
    // the picture's size alone, not from where it falls, so that one copy (which the image
    // loader makes as it decodes) serves the picture wherever it is drawn.
    Rect device = deviceRect(m_cr, target);
    double left = std::round(device.minX());
    double top = std::round(device.minY());
    int pixelWidth = static_cast<int>(std::round(device.width()));
    int pixelHeight = static_cast<int>(std::round(device.height()));
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;
    cairo_matrix_t matrix;
    cairo_get_matrix(m_cr, &matrix);
    bool axisAligned = matrix.xy == 0 && matrix.yx == 0 && matrix.xx > 0 && matrix.yy > 0;
    bool exact = pixelWidth == image.pixelWidth() && pixelHeight == image.pixelHeight();
    // The copy path runs when the sizes match exactly, or when the resampled copy stays within
    // 4096² pixels. The Image keeps that copy.
    if (axisAligned && (exact || double(pixelWidth) * pixelHeight <= 4096.0 * 4096.0)) {
        cairo_surface_t* source = exact ? image.surface() : image.scaledSurface(pixelWidth, pixelHeight);
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        cairo_set_source_surface(m_cr, source, left, top);
        cairo_rectangle(m_cr, left, top, pixelWidth, pixelHeight);
        // A fill carries no alpha, so a partial alpha clips to the rectangle and paints with it
        // instead.
        if (alpha >= 1) {
            cairo_fill(m_cr);
        } else {
            cairo_clip(m_cr);
            cairo_paint_with_alpha(m_cr, alpha);
        }
        cairo_restore(m_cr);
        addInk(target);
        return;
    }
    cairo_save(m_cr);
    cairo_rectangle(m_cr, target.x(), target.y(), target.width(), target.height());
    cairo_clip(m_cr);
    cairo_translate(m_cr, target.x(), target.y());
    // The bitmap's pixels are stretched across target under the current transform.
    double sx = target.width() / image.pixelWidth();
    double sy = target.height() / image.pixelHeight();
    cairo_scale(m_cr, sx, sy);
    cairo_set_source_surface(m_cr, image.surface(), 0, 0);
    // The filter follows image pixels per device pixel at the painter's scale.
    cairo_pattern_set_filter(cairo_get_source(m_cr), filterFor(sx * m_scale, sy * m_scale));
    // PAD repeats the border pixels, so the picture's edges are not faded towards transparent by
    // the filter.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    if (alpha >= 1)
        cairo_paint(m_cr);
    else
        cairo_paint_with_alpha(m_cr, alpha);
    cairo_restore(m_cr);
    addInk(target);
}

void Painter::drawText(std::string_view text, const Rect& box, const Font& font, const Color& c, TextAlignment alignment, int numberOfLines, LineBreakMode mode)
{
    if (text.empty() || c.isClear())
        return;
    // For one clipped line the layout gets width -1 instead of the box width, and the text is
    // clipped to the box here. The box height is passed only when numberOfLines is 0 or less.
    double width = numberOfLines == 1 && (mode == LineBreakMode::Clip) ? -1 : box.width();
    PangoLayout* layout = TextLayout::layout(text, font, width, numberOfLines, mode, numberOfLines > 0 ? -1 : box.height(), alignment);
    cairo_save(m_cr);
    if (width < 0) {
        cairo_rectangle(m_cr, box.x(), box.y(), box.width(), box.height());
        cairo_clip(m_cr);
    }
    double x = box.x();
    // With no layout width, alignment is done here from the logical width. Example: a 40-point
    // text centred in a 100-point box at x 0 starts at 30.
    if (width < 0) {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        double w = double(logical.width) / PANGO_SCALE;
        if (alignment == TextAlignment::Center)
            x = box.midX() - w / 2;
        else if (alignment == TextAlignment::Right)
            x = box.maxX() - w;
    }
    setColor(m_cr, c);
    if (pango_layout_get_line_count(layout) > 1) {
        // Line by line, leaving out the lines outside the clip: a long text mostly lies outside.
        double clipTop, clipBottom, ignored;
        // The clip extents come back in user space, the same space as the line extents.
        cairo_clip_extents(m_cr, &ignored, &clipTop, &ignored, &clipBottom);
        PangoLayoutIter* line = pango_layout_get_iter(layout);
        do {
            PangoRectangle ink, logical;
            pango_layout_iter_get_line_extents(line, &ink, &logical);
            double top = box.y() + double(std::min(ink.y, logical.y)) / PANGO_SCALE;
            double bottom = box.y() + double(std::max(ink.y + ink.height, logical.y + logical.height)) / PANGO_SCALE;
            // continue in a do-while still reaches the condition, so the iterator moves on.
            if (bottom < clipTop || top > clipBottom)
                continue;
            // A line is drawn from its baseline, so each one is placed at its own baseline.
            cairo_move_to(m_cr, x + double(logical.x) / PANGO_SCALE, box.y() + double(pango_layout_iter_get_baseline(line)) / PANGO_SCALE);
            pango_cairo_show_layout_line(m_cr, pango_layout_iter_get_line_readonly(line));
        } while (pango_layout_iter_next_line(line));
        pango_layout_iter_free(line);
    } else {
        // Otherwise the whole layout is drawn from its top-left corner.
        cairo_move_to(m_cr, x, box.y());
        pango_cairo_show_layout(m_cr, layout);
    }
    cairo_restore(m_cr);
    if (m_ink) {
        PangoRectangle ink, logical;
        pango_layout_get_extents(layout, &ink, &logical);
        auto toRect = [x, &box](const PangoRectangle& r) {
            return Rect { x + double(r.x) / PANGO_SCALE, box.y() + double(r.y) / PANGO_SCALE, double(r.width) / PANGO_SCALE, double(r.height) / PANGO_SCALE };
        };
        // The union of ink and logical extents, limited to the box when the text was clipped to
        // it.
        Rect reach = toRect(ink).unite(toRect(logical));
        addInk(width < 0 ? reach.intersection(box) : reach);
    }
}

}
