#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/core/Color.h"
#include "kit/core/Geometry.h"
#include "kit/render/Font.h"
#include "kit/render/Forward.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kit {

// A finished picture of something painted often and changed seldom (a round picture with its
// border), kept in device pixels by its owner; see Painter::paintKept.
class KeptPicture {
public:
    KeptPicture() = default;
    ~KeptPicture();
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

private:
    friend class Painter;
    cairo_surface_t* m_surface { nullptr };
    uint64_t m_version { 0 };
    double m_scale { 0 }, m_width { 0 }, m_height { 0 }, m_phaseX { 0 }, m_phaseY { 0 };
};

// Draws in points on a Cairo context (the context's transform carries the 2x scale). View::draw
// receives one with the origin at the view's bounds origin. The Painter does not own the context.
class Painter {
public:
    explicit Painter(cairo_t* cr, double scale = 2);

    cairo_t* cairo() const { return m_cr; }
    double scale() const { return m_scale; }

    void save();
    void restore();
    void translate(double dx, double dy);
    void clipRect(const Rect&);
    // With no radius the clip takes in every device pixel the rectangle touches.
    void clipRoundedRect(const Rect&, double radius);
    // Everything painted until endLayer() is composited once with the given opacity.
    void beginLayer();
    void endLayer(double alpha);

    void fillRect(const Rect&, const Color&);
    void fillRoundedRect(const Rect&, double radius, const Color&);
    // The stroke lies inside the rectangle (as a layer border does).
    void strokeRect(const Rect&, const Color&, double lineWidth);
    void strokeRoundedRect(const Rect&, double radius, const Color&, double lineWidth);
    void fillEllipse(const Rect&, const Color&);
    void strokeEllipse(const Rect&, const Color&, double lineWidth);
    void drawLine(Point from, Point to, const Color&, double lineWidth);
    void fillPolygon(const std::vector<Point>&, const Color&);
    // Angles in radians, clockwise from the positive x axis (screen coordinates).
    void strokeArc(Point center, double radius, double startAngle, double endAngle, const Color&, double lineWidth);
    // A soft shadow of a (rounded) rectangle, as a layer shadow with offset, opacity and radius.
    // interiorCovered: an opaque fill will cover the rectangle, so only the ring around it is
    // painted.
    void fillShadow(const Rect&, double cornerRadius, const Color&, double opacity, Size offset, double blurRadius, bool interiorCovered = false);

    void drawImage(const Image&, const Rect& dest, ContentMode = ContentMode::ScaleToFill, double alpha = 1);
    // Lays the text out in box (wrapping at its width when numberOfLines != 1; 0 = unlimited),
    // from the top of the box; lines beyond the box height or the line count are cut with the
    // line-break mode's ellipsis.
    void drawText(std::string_view text, const Rect& box, const Font&, const Color&, TextAlignment = TextAlignment::Left,
        int numberOfLines = 0, LineBreakMode = LineBreakMode::TruncateTail);

    // While set, every drawing call widens *ink to the area it may touch, in device pixels
    // divided by the scale (window points when the context starts at the window's origin).
    // Clips are not taken into account: the ink is never smaller than what was painted.
    void setInk(Rect* ink) { m_ink = ink; }

    // Clips what follows, until endRoundedClip(), to a rounded rectangle through a kept coverage
    // mask (what is painted meanwhile is gathered in a layer and composited through the mask).
    // False, with nothing changed, where the transform or the clip does not allow it; then
    // clipRoundedRect() is the way.
    bool beginRoundedClip(const Rect&, double radius);
    void endRoundedClip();

    // Paints what `paint` paints within `r` (given a painter with r's origin at 0, 0), from the
    // finished picture in `kept`: made again only when `version`, the scale, r's size or where r
    // starts within its first device pixel changed, so it comes out as painting it there would.
    // Nothing outside r is kept. False, with nothing painted, where the transform or the operator
    // does not allow it; then paint directly.
    bool paintKept(KeptPicture& kept, const Rect& r, uint64_t version, const std::function<void(Painter&)>& paint);

private:
    // A mask in device pixels: its extent, the corner squares (inside them lie the curves)
    // and the edges (within them the straight sides are partly covered; between the edges and
    // away from the corners a fill covers every pixel and a border none).
    struct KeptMask {
        cairo_surface_t* mask { nullptr };
        double left { 0 }, top { 0 }, right { 0 }, bottom { 0 };
        double cornerLeft { 0 }, cornerTop { 0 }, cornerRight { 0 }, cornerBottom { 0 };
        double edgeLeft { 0 }, edgeTop { 0 }, edgeRight { 0 }, edgeBottom { 0 };
    };
    std::optional<KeptMask> keptMask(const Rect&, double radius, double lineWidth);
    void paintThrough(const KeptMask&, bool middle);
    // Paints a rounded rectangle, or its border when lineWidth > 0, through a kept coverage mask;
    // false when the transform, operator or clip does not allow it.
    bool maskRoundedRect(const Rect&, double radius, double lineWidth);
    void addInk(const Rect&, double outset = 0);

    cairo_t* m_cr { nullptr };
    double m_scale { 2 };
    Rect* m_ink { nullptr };
    std::vector<KeptMask> m_roundedClips;
};

}
