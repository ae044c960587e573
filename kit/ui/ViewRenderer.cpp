#include "kit/ui/ViewRenderer.h"

#include <cairo.h>
#include <cmath>

#include "kit/render/Image.h"
#include "kit/render/Painter.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

static void paint(View& view, Painter& painter, cairo_t* cr, bool backgroundPainted = false)
{
    if (view.isHidden())
        return;
    double alpha = view.presentationAlpha();
    if (alpha <= 0.01)
        return;
    Rect frame = view.presentationFrame();
    if (frame.width() <= 0 && frame.height() <= 0 && view.subviews().empty())
        return;
    Rect local { 0, 0, frame.width(), frame.height() };
    if (view.clipsToBounds() || view.subviews().empty()) {
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        Rect visible { x1, y1, x2 - x1, y2 - y1 };
        Rect reach = frame;
        if (view.shadowOpacity() > 0)
            reach = reach.insetBy(-view.shadowRadius() * 2 - std::abs(view.shadowOffset().width), -view.shadowRadius() * 2 - std::abs(view.shadowOffset().height));
        if (!visible.intersects(reach))
            return;
    }
    cairo_save(cr);
    cairo_translate(cr, frame.x(), frame.y());
    bool layered = alpha < 1;
    if (layered)
        painter.beginLayer();
    double radius = view.cornerRadius();
    if (view.shadowOpacity() > 0 && (!view.backgroundColor().isClear() || !view.subviews().empty()))
        painter.fillShadow(local, radius, view.shadowColor(), view.shadowOpacity(), view.shadowOffset(), view.shadowRadius(), view.backgroundColor().alpha >= 1);
    cairo_save(cr);
    if (view.clipsToBounds())
        painter.clipRoundedRect(local, radius);
    if (!backgroundPainted)
        painter.fillRoundedRect(local, radius, view.backgroundColor());
    Rect bounds = view.bounds();
    cairo_translate(cr, -bounds.x(), -bounds.y());
    view.draw(painter);
    for (auto& subview : view.subviews())
        paint(*subview, painter, cr);
    cairo_restore(cr);
    if (view.borderWidth() > 0)
        painter.strokeRoundedRect(local, radius, view.borderColor(), view.borderWidth());
    if (layered)
        painter.endLayer(alpha);
    cairo_restore(cr);
}

void ViewRenderer::renderView(View& view, cairo_t* cr)
{
    Painter painter(cr);
    paint(view, painter, cr);
}

void ViewRenderer::renderWindow(Window& window, cairo_surface_t* surface, double scale)
{
    window.layoutPass();
    cairo_t* cr = cairo_create(surface);
    Color background = window.backgroundColor();
    bool opaque = background.alpha >= 1 && window.cornerRadius() <= 0 && window.presentationAlpha() >= 1 && !window.isHidden();
    if (opaque) {
        cairo_set_source_rgb(cr, background.red, background.green, background.blue);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    } else {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    cairo_scale(cr, scale, scale);
    Painter painter(cr, scale);
    Rect frame = window.presentationFrame();
    cairo_translate(cr, -frame.x(), -frame.y());
    paint(window, painter, cr, opaque);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

std::shared_ptr<Image> ViewRenderer::snapshot(Window& window, double scale)
{
    Rect b = window.bounds();
    int width = static_cast<int>(std::ceil(b.width() * scale));
    int height = static_cast<int>(std::ceil(b.height() * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    renderWindow(window, surface, scale);
    auto image = Image::fromSurface(surface, scale);
    cairo_surface_destroy(surface);
    return image;
}

bool ViewRenderer::writePng(Window& window, const std::string& path, double scale)
{
    auto image = snapshot(window, scale);
    if (!image)
        return false;
    return cairo_surface_write_to_png(image->surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}
