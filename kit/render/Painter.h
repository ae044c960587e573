#pragma once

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

private:
    struct KeptMask {
        cairo_surface_t* mask { nullptr };
        double left { 0 }, top { 0 }, right { 0 }, bottom { 0 };
        double innerLeft { 0 }, innerTop { 0 }, innerRight { 0 }, innerBottom { 0 };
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
