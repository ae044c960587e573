#include "kit/render/Painter.h"

#include <algorithm>
#include <cmath>

#include <pango/pangocairo.h>

#include "kit/render/Image.h"
#include "kit/render/TextLayout.h"

namespace kit {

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
    radius = std::max(0.0, std::min(radius, std::min(r.width(), r.height()) / 2));
    if (radius <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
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
    roundedRectPath(m_cr, r, radius);
    cairo_clip(m_cr);
}

void Painter::beginLayer()
{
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
}

void Painter::fillRoundedRect(const Rect& r, double radius, const Color& c)
{
    if (c.isClear() || r.isEmpty())
        return;
    setColor(m_cr, c);
    roundedRectPath(m_cr, r, radius);
    cairo_fill(m_cr);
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
    cairo_set_line_width(m_cr, lineWidth);
    roundedRectPath(m_cr, r.insetBy(lineWidth / 2, lineWidth / 2), std::max(0.0, radius - lineWidth / 2));
    cairo_stroke(m_cr);
}

void Painter::fillEllipse(const Rect& r, const Color& c)
{
    if (c.isClear() || r.isEmpty())
        return;
    setColor(m_cr, c);
    cairo_save(m_cr);
    cairo_translate(m_cr, r.midX(), r.midY());
    cairo_scale(m_cr, r.width() / 2, r.height() / 2);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(m_cr);
    cairo_fill(m_cr);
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
    cairo_restore(m_cr);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_stroke(m_cr);
}

void Painter::drawLine(Point from, Point to, const Color& c, double lineWidth)
{
    setColor(m_cr, c);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_move_to(m_cr, from.x, from.y);
    cairo_line_to(m_cr, to.x, to.y);
    cairo_stroke(m_cr);
}

void Painter::fillPolygon(const std::vector<Point>& points, const Color& c)
{
    if (points.size() < 3 || c.isClear())
        return;
    setColor(m_cr, c);
    cairo_move_to(m_cr, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(m_cr, points[i].x, points[i].y);
    cairo_close_path(m_cr);
    cairo_fill(m_cr);
}

void Painter::strokeArc(Point center, double radius, double startAngle, double endAngle, const Color& c, double lineWidth)
{
    setColor(m_cr, c);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, center.x, center.y, radius, startAngle, endAngle);
    cairo_stroke(m_cr);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
}

void Painter::fillShadow(const Rect& r, double cornerRadius, const Color& c, double opacity, Size offset, double blurRadius)
{
    if (opacity <= 0 || r.isEmpty())
        return;
    Rect base = r.offsetBy(offset.width, offset.height);
    int steps = std::clamp(static_cast<int>(std::ceil(blurRadius * m_scale)), 1, 12);
    double spread = std::max(blurRadius, 0.0);
    double stepAlpha = c.alpha * opacity / steps;
    for (int i = 0; i < steps; ++i) {
        double grow = spread * (1.0 - double(i) / steps) - spread / 2;
        Rect layer = base.insetBy(-grow, -grow);
        fillRoundedRect(layer, cornerRadius + std::max(0.0, grow), c.withAlpha(stepAlpha * 1.6));
    }
}

static cairo_filter_t filterFor(double scaleX, double scaleY)
{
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
    cairo_save(m_cr);
    cairo_rectangle(m_cr, target.x(), target.y(), target.width(), target.height());
    cairo_clip(m_cr);
    cairo_translate(m_cr, target.x(), target.y());
    double sx = target.width() / image.pixelWidth();
    double sy = target.height() / image.pixelHeight();
    cairo_scale(m_cr, sx, sy);
    cairo_set_source_surface(m_cr, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(m_cr), filterFor(sx * m_scale, sy * m_scale));
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    if (alpha >= 1)
        cairo_paint(m_cr);
    else
        cairo_paint_with_alpha(m_cr, alpha);
    cairo_restore(m_cr);
}

void Painter::drawText(std::string_view text, const Rect& box, const Font& font, const Color& c, TextAlignment alignment, int numberOfLines, LineBreakMode mode)
{
    if (text.empty() || c.isClear())
        return;
    double width = numberOfLines == 1 && (mode == LineBreakMode::Clip) ? -1 : box.width();
    PangoLayout* layout = TextLayout::layout(text, font, width, numberOfLines, mode, numberOfLines > 0 ? -1 : box.height(), alignment);
    cairo_save(m_cr);
    if (width < 0) {
        cairo_rectangle(m_cr, box.x(), box.y(), box.width(), box.height());
        cairo_clip(m_cr);
    }
    double x = box.x();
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
    cairo_move_to(m_cr, x, box.y());
    pango_cairo_show_layout(m_cr, layout);
    cairo_restore(m_cr);
}

}
