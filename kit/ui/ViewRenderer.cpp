/*
 * Paints a window's view tree into a Cairo image surface, either whole (snapshots and PNG files)
 * or incrementally. The incremental path walks the tree with collectDamage, comparing each view's
 * frame, visibility and alpha with what m_painted recorded on the last pass, to build a region of
 * damaged device pixels. It then blurs again the backdrops that lie under damage, gathers
 * occluders so fills hidden under later opaque views are skipped, and repaints each damage
 * rectangle while recording every view's ink. Ink that grows beyond the damage goes into an
 * overflow region painted in further rounds.
 */
#include "kit/ui/ViewRenderer.h"

#include <cairo.h>
#include <cmath>
#include <memory>

#include "kit/render/Blur.h"
#include "kit/render/Image.h"
#include "kit/render/Painter.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

// A set of whole device pixels, built from rectangles in window points.
class ViewRenderer::PixelRegion {
public:
    // Starts empty; width and height are the surface size in device pixels and bound every
    // rectangle added.
    PixelRegion(double scale, int width, int height)
        : m_region(cairo_region_create())
        , m_scale(scale)
        , m_width(width)
        , m_height(height)
    {
    }
    ~PixelRegion() { cairo_region_destroy(m_region); }
    PixelRegion(const PixelRegion&) = delete;
    PixelRegion& operator=(const PixelRegion&) = delete;

    // Rectangles that round to nothing inside the surface are dropped, so the region never holds
    // pixels outside it.
    void add(const Rect& r)
    {
        if (r.isEmpty())
            return;
        auto pixels = toPixels(r);
        if (pixels.width > 0 && pixels.height > 0)
            cairo_region_union_rectangle(m_region, &pixels);
    }
    void addAll()
    {
        cairo_rectangle_int_t all { 0, 0, m_width, m_height };
        cairo_region_union_rectangle(m_region, &all);
    }
    bool intersects(const Rect& r) const
    {
        if (r.isEmpty())
            return false;
        auto pixels = toPixels(r);
        return pixels.width > 0 && pixels.height > 0 && cairo_region_contains_rectangle(m_region, &pixels) != CAIRO_REGION_OVERLAP_OUT;
    }
    // An empty rectangle counts as contained, so a view with no ink never reports ink beyond the
    // damage.
    bool contains(const Rect& r) const
    {
        if (r.isEmpty())
            return true;
        auto pixels = toPixels(r);
        return pixels.width <= 0 || pixels.height <= 0 || cairo_region_contains_rectangle(m_region, &pixels) == CAIRO_REGION_OVERLAP_IN;
    }
    bool isEmpty() const { return cairo_region_is_empty(m_region); }
    // The region's extent in window points.
    Rect bounds() const
    {
        cairo_rectangle_int_t e;
        cairo_region_get_extents(m_region, &e);
        return { e.x / m_scale, e.y / m_scale, e.width / m_scale, e.height / m_scale };
    }
    std::vector<ViewRenderer::PixelRect> rectangles() const
    {
        std::vector<ViewRenderer::PixelRect> out;
        int n = cairo_region_num_rectangles(m_region);
        out.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(m_region, i, &r);
            out.push_back({ r.x, r.y, r.width, r.height });
        }
        return out;
    }

private:
    // Rounds outward to whole pixels and clamps to the surface; a rectangle wholly outside yields
    // a non-positive width or height, which callers test. Example: at scale 2, x from 1.3 to 2.2
    // gives pixels 2 to 5, width 3.
    cairo_rectangle_int_t toPixels(const Rect& r) const
    {
        int x0 = std::max(0, static_cast<int>(std::floor(r.minX() * m_scale)));
        int y0 = std::max(0, static_cast<int>(std::floor(r.minY() * m_scale)));
        int x1 = std::min(m_width, static_cast<int>(std::ceil(r.maxX() * m_scale)));
        int y1 = std::min(m_height, static_cast<int>(std::ceil(r.maxY() * m_scale)));
        return { x0, y0, x1 - x0, y1 - y0 };
    }

    cairo_region_t* m_region;
    double m_scale;
    int m_width;
    int m_height;
};

namespace {

// Where a view's own painting may reach: its frame and its shadow.
Rect reachOf(const View& view, const Rect& frame)
{
    if (view.shadowOpacity() <= 0)
        return frame;
    // Example: shadow radius 3 and offset (2, -4) grow the frame by 8 on left and right and by 10
    // at top and bottom.
    return frame.insetBy(-view.shadowRadius() * 2 - std::abs(view.shadowOffset().width), -view.shadowRadius() * 2 - std::abs(view.shadowOffset().height));
}

// A clip rectangle as Cairo keeps it: out to whole device pixels.
Rect toWholePixels(const Rect& r, double scale)
{
    if (r.isEmpty())
        return {};
    // Example: at scale 2, minX 0.3 becomes floor(0.6) / 2 = 0 and maxX 10.2 becomes ceil(20.4) /
    // 2 = 10.5.
    double x0 = std::floor(r.minX() * scale) / scale;
    double y0 = std::floor(r.minY() * scale) / scale;
    double x1 = std::ceil(r.maxX() * scale) / scale;
    double y1 = std::ceil(r.maxY() * scale) / scale;
    return { x0, y0, x1 - x0, y1 - y0 };
}

// The whole device pixels inside a rectangle.
cairo_rectangle_int_t insidePixels(const Rect& r, double scale)
{
    // Rounds inward, unlike toPixels, and clamps only the size to zero. Example: 0.3 to 10.2 at
    // scale 2 gives pixels 1 to 20.
    int x0 = static_cast<int>(std::ceil(r.minX() * scale));
    int y0 = static_cast<int>(std::ceil(r.minY() * scale));
    int x1 = static_cast<int>(std::floor(r.maxX() * scale));
    int y1 = static_cast<int>(std::floor(r.maxY() * scale));
    return { x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0) };
}

// Where a view shows what lies behind it blurred: window points out to whole device pixels,
// within the clip. `frame` is the view's frame in window points.
Rect backdropAreaOf(const View& view, const Rect& frame, const Rect& clip, double scale)
{
    Rect blur = view.backdropBlurRect();
    if (blur.isEmpty())
        return {};
    Rect bounds = view.bounds();
    // The blur rectangle is in the view's bounds coordinates; shifting by frame origin minus
    // bounds origin maps it into window points.
    return toWholePixels(blur.offsetBy(frame.x() - bounds.x(), frame.y() - bounds.y()), scale).intersection(clip);
}

// The part of a view that its background covers completely: all of it, or with rounded corners
// the band between them.
Rect solidPart(const View& view, const Rect& frame)
{
    // The radius is capped at half the shorter side. Example: a 100 by 60 frame with radius 10
    // gives a band of full width, 10 below the top and 40 high.
    double radius = std::min(view.cornerRadius(), std::min(frame.width(), frame.height()) / 2);
    return radius > 0 ? frame.insetBy(0, radius) : frame;
}

}

// How one paint pass treats the tree. Without a damage region everything is painted and nothing
// is recorded (snapshots); with one, a subtree is visited only when it has something to paint
// there, and each painted view's ink is recorded.
struct ViewRenderer::Pass {
    // Whole device pixels that a view painted later covers with an opaque colour: what lies
    // under them need not be painted at all.
    struct Occluder {
        // The paint order of the view that forms it; only views painted earlier are hidden by it.
        int order;
        cairo_rectangle_int_t pixels;
    };
    std::vector<Occluder> occluders;
    double scale { 2 };
    // Null for full paints; then nothing is skipped and no ink is recorded.
    const PixelRegion* damage { nullptr };
    // The damage rectangle being painted now, in window points; paint skips subtrees that do not
    // touch it.
    Rect damageBounds;
    // In the first round, subtrees marked for repaint are visited whatever rectangle is being
    // painted.
    bool first { true };
    // Collects ink that spilled beyond the damage, to be painted in the next round.
    PixelRegion* overflow { nullptr };
    // Painting what lies under a view's backdrop: everything up to that view, nothing from it on.
    const View* stopAt { nullptr };
    // Shared flag set when stopAt is reached, so every view visited afterwards returns at once.
    bool* stopped { nullptr };
};

// The views' frames in window points and clips as the paint pass will see them, and what must
// be painted again: compared with what the last pass recorded.
void ViewRenderer::collectDamage(View& view, Point offset, const Rect& clip, bool shown, bool forced, PixelRegion& damage, double scale,
    std::vector<std::pair<View*, Rect>>& blurring)
{
    // What the previous pass recorded for this view, updated here for the coming paint.
    auto& painted = view.m_painted;
    // Nothing to show, nothing painted before and not forced: this view's record is cleared and
    // its subviews are not visited.
    if (clip.isEmpty() && painted.subtree.isEmpty() && !forced) {
        painted.frame = {};
        painted.ink = {};
        painted.repaint = false;
        painted.subtreeRepaint = false;
        return;
    }
    Rect frame = view.presentationFrame().offsetBy(offset.x, offset.y);
    double alpha = view.presentationAlpha();
    // Alpha at or below 0.01 counts as invisible, the same threshold paint uses.
    bool visible = shown && !view.isHidden() && alpha > 0.01;
    Rect now = visible ? reachOf(view, frame).intersection(clip) : Rect {};
    // Repainted when forced, marked, when its visible reach changed, or when it just vanished
    // while having ink on screen.
    bool repaint = forced || painted.needsDisplay || now != painted.frame || (!visible && !painted.ink.isEmpty());
    if (repaint) {
        // The old frame and ink uncover where the view was; the new reach paints where it is.
        damage.add(painted.frame);
        damage.add(painted.ink);
        damage.add(now);
        // Moved as it is: its drawing moves with it.
        if (visible && frame.size == painted.placed.size && frame.origin != painted.placed.origin)
            damage.add(painted.ink.offsetBy(frame.x() - painted.placed.x(), frame.y() - painted.placed.y()).intersection(clip));
    }
    painted.placed = frame;
    // Subviews are forced when this view was marked for its whole subtree or its alpha changed,
    // since alpha applies to the whole layer.
    bool subtree = forced || painted.subtreeNeedsDisplay || alpha != painted.alpha;
    painted.frame = now;
    painted.alpha = alpha;
    // Only a visible view needs repainting; paint's first round reads subtreeRepaint, which
    // gathers this flag from descendants.
    painted.repaint = repaint && visible;
    painted.needsDisplay = false;
    painted.subtreeNeedsDisplay = false;
    if (!visible)
        painted.ink = {};
    // Backdrops are collected here and blurred after the walk, because damage found later in the
    // tree may lie under them.
    if (Rect area = visible ? backdropAreaOf(view, frame, clip, scale) : Rect {}; !area.isEmpty())
        blurring.emplace_back(&view, area);
    // A clipping view limits its subviews to its frame rounded out to whole pixels, as Cairo keeps
    // the clip that paint sets.
    Rect childClip = view.clipsToBounds() ? clip.intersection(toWholePixels(frame, scale)) : clip;
    Rect bounds = view.bounds();
    // Maps subview frames, given in this view's bounds coordinates, into window points.
    Point childOffset { frame.x() - bounds.x(), frame.y() - bounds.y() };
    // The union of this view's reach, its ink and every descendant's record, which paint tests to
    // skip subtrees away from the damage.
    Rect extent = now.unite(painted.ink);
    bool subtreeRepaint = painted.repaint;
    for (auto& subview : view.subviews()) {
        collectDamage(*subview, childOffset, childClip, visible, subtree, damage, scale, blurring);
        extent = extent.unite(subview->m_painted.subtree);
        subtreeRepaint |= subview->m_painted.subtreeRepaint;
    }
    painted.subtree = extent;
    painted.subtreeRepaint = subtreeRepaint;
}

void ViewRenderer::collectOccluders(View& view, Point offset, const Rect& clip, bool opaqueAbove, int& order, Pass& pass)
{
    double alpha = view.presentationAlpha();
    if (view.isHidden() || alpha <= 0.01)
        return;
    // Numbered in pre-order, matching paint order: a view before its subviews, subviews in
    // sequence.
    view.m_paintOrder = ++order;
    Rect frame = view.presentationFrame().offsetBy(offset.x, offset.y);
    // Opaque only when this view and every ancestor have full alpha; a translucent ancestor paints
    // into a layer, so nothing inside it hides what lies beneath.
    bool opaque = opaqueAbove && alpha >= 1;
    if (opaque && view.backgroundColor().alpha >= 1) {
        auto pixels = insidePixels(solidPart(view, frame).intersection(clip), pass.scale);
        // Areas under 256 device pixels (16 by 16) are ignored, trading a little overdraw for
        // fewer region subtractions.
        if (pixels.width * pixels.height >= 256)
            pass.occluders.push_back({ view.m_paintOrder, pixels });
    }
    if (Rect content = view.opaqueContentRect(); opaque && !content.isEmpty()) {
        Rect bounds = view.bounds();
        // The opaque content rectangle is in bounds coordinates and is mapped into window points
        // like a subview frame.
        Rect inWindow = content.offsetBy(frame.x() - bounds.x(), frame.y() - bounds.y());
        auto pixels = insidePixels(solidPart(view, inWindow).intersection(clip), pass.scale);
        if (pixels.width * pixels.height >= 256)
            pass.occluders.push_back({ view.m_paintOrder, pixels });
    }
    // Subviews are limited to the solid band rather than the whole frame, so their occluders never
    // cover the rounded corners.
    Rect childClip = view.clipsToBounds() ? clip.intersection(solidPart(view, frame)) : clip;
    Rect bounds = view.bounds();
    Point childOffset { frame.x() - bounds.x(), frame.y() - bounds.y() };
    for (auto& subview : view.subviews())
        collectOccluders(*subview, childOffset, childClip, opaque, order, pass);
}

void ViewRenderer::prepare(Window& window, Point origin, const Rect& clip, Pass& pass)
{
    // Clears occluders from an earlier prepare, so a Pass can be prepared again.
    pass.occluders.clear();
    int order = 0;
    collectOccluders(window, origin, clip, true, order, pass);
}

void ViewRenderer::fillUnoccluded(View& view, cairo_t* cr, const Rect& area, const Pass& pass, const std::function<void()>& fill)
{
    // The area rounds outward to device pixels, as toPixels does but without clamping to the
    // surface.
    int x0 = static_cast<int>(std::floor(area.minX() * pass.scale));
    int y0 = static_cast<int>(std::floor(area.minY() * pass.scale));
    int x1 = static_cast<int>(std::ceil(area.maxX() * pass.scale));
    int y1 = static_cast<int>(std::ceil(area.maxY() * pass.scale));
    cairo_rectangle_int_t target { x0, y0, x1 - x0, y1 - y0 };
    if (target.width <= 0 || target.height <= 0)
        return;
    cairo_region_t* visible = nullptr;
    for (auto& occluder : pass.occluders) {
        // A view's own occluders carry its own order and are skipped; only views painted later
        // hide it.
        if (occluder.order <= view.m_paintOrder)
            continue;
        if (occluder.pixels.x >= x1 || occluder.pixels.y >= y1 || occluder.pixels.x + occluder.pixels.width <= x0 || occluder.pixels.y + occluder.pixels.height <= y0)
            continue;
        // The region is made only when some occluder overlaps, so the common case calls fill once
        // with no extra clip.
        if (!visible)
            visible = cairo_region_create_rectangle(&target);
        cairo_region_subtract_rectangle(visible, &occluder.pixels);
    }
    if (!visible) {
        fill();
        return;
    }
    // One rectangle at a time: Cairo composites a shape under a clip of one rectangle exactly as
    // without a clip, but rasterizes it differently under a clip of several.
    int n = cairo_region_num_rectangles(visible);
    // When occluders cover the whole target the region has no rectangles and fill never runs.
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(visible, i, &r);
        cairo_save(cr);
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        // The region is in device pixels, so the clip is set with the identity matrix; the matrix
        // is put back so fill draws in the caller's coordinates.
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
        cairo_set_matrix(cr, &matrix);
        fill();
        cairo_restore(cr);
    }
    cairo_region_destroy(visible);
}

void ViewRenderer::paint(View& view, Painter& painter, cairo_t* cr, Point offset, const Rect& clip, const Pass& pass, bool backgroundPainted)
{
    // Set only while rendering a backdrop: once the stop view is reached, it and everything after
    // it are left out.
    if (pass.stopAt) {
        if (*pass.stopped)
            return;
        if (&view == pass.stopAt) {
            *pass.stopped = true;
            return;
        }
    }
    if (view.isHidden())
        return;
    double alpha = view.presentationAlpha();
    if (alpha <= 0.01)
        return;
    auto& painted = view.m_painted;
    if (pass.damage) {
        // A subtree is visited when its recorded extent touches the current damage rectangle, or
        // in the first round when something in it is marked for repaint.
        bool wanted = (pass.first && painted.subtreeRepaint) || painted.subtree.intersects(pass.damageBounds);
        if (!wanted)
            return;
    }
    Rect frame = view.presentationFrame();
    // A zero-size view with subviews is still visited, since its subviews may lie outside it.
    if (frame.width() <= 0 && frame.height() <= 0 && view.subviews().empty())
        return;
    Rect inWindow = frame.offsetBy(offset.x, offset.y);
    // The clip test can prune only a view whose painting cannot reach past reachOf: it clips, or
    // has no subviews.
    if ((view.clipsToBounds() || view.subviews().empty()) && !clip.intersects(reachOf(view, inWindow)))
        return;
    Rect ink;
    Rect* recording = pass.damage ? &ink : nullptr;
    painter.setInk(recording);
    Rect local { 0, 0, frame.width(), frame.height() };
    cairo_save(cr);
    cairo_translate(cr, frame.x(), frame.y());
    // A translucent view is painted into a layer composited once with its alpha, so overlapping
    // subviews do not show through each other.
    bool layered = alpha < 1;
    if (layered)
        painter.beginLayer();
    double radius = view.cornerRadius();
    // A shadow is drawn only when something casts it: a background or subviews.
    if (view.shadowOpacity() > 0 && (!view.backgroundColor().isClear() || !view.subviews().empty()))
        painter.fillShadow(local, radius, view.shadowColor(), view.shadowOpacity(), view.shadowOffset(), view.shadowRadius(), view.backgroundColor().alpha >= 1);
    Rect bounds = view.bounds();
    // Starts from the reach collectDamage recorded, widened below by each subview's extent.
    Rect extent = painted.frame;
    // A round-clipped view without subviews (a round picture with its border) is painted from
    // a finished picture of it, made again only when its look changes.
    bool kept = false;
    // A cached picture can stand for the whole look only without subviews, layer, backdrop, or a
    // background the window already filled.
    if (view.subviews().empty() && view.clipsToBounds() && radius > 0 && !layered && !backgroundPainted && view.backdropBlurRect().isEmpty()) {
        if (!view.m_keptPicture)
            view.m_keptPicture = std::make_shared<KeptPicture>();
        kept = painter.paintKept(*view.m_keptPicture, local, view.m_lookVersion, [&](Painter& picture) {
            cairo_t* pictureCr = picture.cairo();
            cairo_save(pictureCr);
            // When the rounded clip cannot be begun, a path clip is used instead.
            bool roundedClip = picture.beginRoundedClip(local, radius);
            if (!roundedClip)
                picture.clipRoundedRect(local, radius);
            if (!view.backgroundColor().isClear())
                picture.fillRoundedRect(local, radius, view.backgroundColor());
            cairo_translate(pictureCr, -bounds.x(), -bounds.y());
            view.draw(picture);
            if (roundedClip)
                picture.endRoundedClip();
            cairo_restore(pictureCr);
            // The border is stroked after the clip is restored, so it is not cut by the rounded
            // clip.
            if (view.borderWidth() > 0)
                picture.strokeRoundedRect(local, radius, view.borderColor(), view.borderWidth());
        });
    }
    // paintKept returned false: the view is painted directly.
    if (!kept) {
        cairo_save(cr);
        bool roundedClip = view.clipsToBounds() && painter.beginRoundedClip(local, radius);
        if (view.clipsToBounds() && !roundedClip)
            painter.clipRoundedRect(local, radius);
        // The backdrop goes first, under the background and the view's own drawing.
        paintBackdrop(view, cr, inWindow, clip, pass);
        // backgroundPainted is set for a window whose opaque background fillBackground already
        // painted.
        if (!backgroundPainted && !view.backgroundColor().isClear())
            fillUnoccluded(view, cr, inWindow.intersection(clip), pass, [&] { painter.fillRoundedRect(local, radius, view.backgroundColor()); });
        // draw() and subview frames work in the view's bounds coordinates.
        cairo_translate(cr, -bounds.x(), -bounds.y());
        view.draw(painter);
        // Rounded the same way as in collectDamage, so both walks agree on subview clips.
        Rect childClip = view.clipsToBounds() ? clip.intersection(toWholePixels(inWindow, pass.scale)) : clip;
        Point childOffset { inWindow.x() - bounds.x(), inWindow.y() - bounds.y() };
        for (auto& subview : view.subviews()) {
            paint(*subview, painter, cr, childOffset, childClip, pass);
            extent = extent.unite(subview->m_painted.subtree);
        }
        // Painting a subview leaves the ink recorder cleared, so it is pointed back at this view's
        // ink before the border adds to it.
        painter.setInk(recording);
        if (roundedClip)
            painter.endRoundedClip();
        cairo_restore(cr);
        if (view.borderWidth() > 0)
            painter.strokeRoundedRect(local, radius, view.borderColor(), view.borderWidth());
    }
    if (layered)
        painter.endLayer(alpha);
    cairo_restore(cr);
    painter.setInk(nullptr);
    if (!pass.damage)
        return;
    // Ink is clipped so it compares with damage and records taken within the same clip.
    ink = ink.intersection(clip);
    // A view whose drawing now reaches beyond what was repainted (a longer text) has that part
    // painted in a second pass.
    if (ink != painted.ink && !pass.damage->contains(ink) && pass.overflow) {
        pass.overflow->add(ink);
        pass.overflow->add(painted.ink);
    }
    painted.ink = ink;
    painted.subtree = extent.unite(ink);
}

void ViewRenderer::paintBackdrop(View& view, cairo_t* cr, const Rect& inWindow, const Rect& clip, const Pass& pass)
{
    Rect area = backdropAreaOf(view, inWindow, clip, pass.scale);
    if (area.isEmpty())
        return;
    auto& painted = view.m_painted;
    // A damage repaint found the kept picture current before painting; other paints make it anew.
    auto picture = pass.damage && painted.backdrop && painted.backdropArea == area ? painted.backdrop : renderBackdrop(view, area, pass.scale);
    if (!picture)
        return;
    cairo_save(cr);
    // The context sits at the view's frame origin; this moves it to the area's corner.
    cairo_translate(cr, area.x() - inWindow.x(), area.y() - inWindow.y());
    cairo_rectangle(cr, 0, 0, area.width(), area.height());
    // The blurred picture is reduced, so it is stretched over the area; bilinear filtering smooths
    // it and PAD extends edge pixels so the borders do not fade.
    cairo_scale(cr, area.width() / picture->pixelWidth(), area.height() / picture->pixelHeight());
    cairo_set_source_surface(cr, picture->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_fill(cr);
    cairo_restore(cr);
}

namespace {

// Whether the window's background is one opaque colour, painted over all its pixels first.
bool opaqueBackground(Window& window)
{
    // A rounded, translucent or hidden window cannot be treated as having one opaque colour.
    return window.backgroundColor().alpha >= 1 && window.cornerRadius() <= 0 && window.presentationAlpha() >= 1 && !window.isHidden();
}

}

// Starts the window's pixels (within the context's clip, where nothing opaque will cover them)
// from its background when that is opaque, or from black.
void ViewRenderer::fillBackground(Window& window, cairo_t* cr, const Rect& area, const Pass& pass)
{
    Color background = window.backgroundColor();
    fillUnoccluded(window, cr, area, pass, [&] {
        if (opaqueBackground(window))
            cairo_set_source_rgb(cr, background.red, background.green, background.blue);
        else
            cairo_set_source_rgb(cr, 0, 0, 0);
        // SOURCE replaces pixels instead of blending, so the previous frame's pixels are wiped;
        // OVER is restored for later drawing.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    });
}

namespace {

Rect windowClip(Window& window, double scale, cairo_surface_t* surface)
{
    Rect frame = window.presentationFrame();
    Rect surfaceArea { 0, 0, cairo_image_surface_get_width(surface) / scale, cairo_image_surface_get_height(surface) / scale };
    // The window's own size, rounded out to whole pixels and limited to the surface; frames are
    // offset so the window sits at the origin.
    return surfaceArea.intersection(toWholePixels({ 0, 0, frame.width(), frame.height() }, scale));
}

}

void ViewRenderer::renderWindow(Window& window, cairo_surface_t* surface, double scale)
{
    // Layout first, so presentation frames are final before any walk.
    window.layoutPass();
    Rect frame = window.presentationFrame();
    Rect clip = windowClip(window, scale, surface);
    Pass pass;
    pass.scale = scale;
    prepare(window, { -frame.x(), -frame.y() }, clip, pass);
    cairo_t* cr = cairo_create(surface);
    // Filled before scaling, while the context is still in device pixels.
    fillBackground(window, cr, { 0, 0, cairo_image_surface_get_width(surface) / scale, cairo_image_surface_get_height(surface) / scale }, pass);
    bool opaque = opaqueBackground(window);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -frame.x(), -frame.y());
    Painter painter(cr, scale);
    // opaque tells paint that the window's background is already on the surface.
    paint(window, painter, cr, { -frame.x(), -frame.y() }, clip, pass, opaque);
    cairo_destroy(cr);
    // Flushed so the pixels are ready for anyone reading the surface memory.
    cairo_surface_flush(surface);
}

std::shared_ptr<Image> ViewRenderer::renderBackdrop(View& view, const Rect& area, double scale)
{
    Window* window = view.window();
    // The area is already on whole device pixels, so rounding only absorbs floating-point error.
    int x0 = static_cast<int>(std::lround(area.x() * scale));
    int y0 = static_cast<int>(std::lround(area.y() * scale));
    int width = static_cast<int>(std::lround(area.maxX() * scale)) - x0;
    int height = static_cast<int>(std::lround(area.maxY() * scale)) - y0;
    if (!window || width <= 0 || height <= 0)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // The surface's top-left pixel is the area's top-left corner.
    cairo_translate(cr, -x0, -y0);
    bool stopped = false;
    Pass pass;
    pass.scale = scale;
    pass.stopAt = &view;
    pass.stopped = &stopped;
    // No prepare runs here, so the list of occluders is empty and every fill is painted.
    fillBackground(*window, cr, area, pass);
    cairo_scale(cr, scale, scale);
    Rect frame = window->presentationFrame();
    cairo_translate(cr, -frame.x(), -frame.y());
    Painter painter(cr, scale);
    // The clip is the backdrop area itself, not the window clip.
    paint(*window, painter, cr, { -frame.x(), -frame.y() }, area, pass, opaqueBackground(*window));
    cairo_destroy(cr);
    // Reduced to a quarter and box-blurred twice: about 4 points of blur at 2x, for little work.
    auto blurred = reducedBlur(surface, 4, 2, 2);
    cairo_surface_destroy(surface);
    return blurred;
}

std::vector<ViewRenderer::PixelRect> ViewRenderer::renderDamage(Window& window, cairo_surface_t* surface, double scale, bool full)
{
    window.layoutPass();
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    Rect clip = windowClip(window, scale, surface);
    Rect frame = window.presentationFrame();
    Point origin { -frame.x(), -frame.y() };

    PixelRegion damage(scale, width, height);
    // Rectangles the window has gathered since the last pass are damage too.
    for (const Rect& gone : window.takeDamage())
        damage.add(gone);
    // Full marks the whole surface damaged and forces every view to be repainted.
    if (full)
        damage.addAll();
    std::vector<std::pair<View*, Rect>> blurring;
    collectDamage(window, origin, clip, true, full, damage, scale, blurring);
    window.clearNeedsDisplay();
    // A backdrop is blurred again only when something under it changed; then all of it is
    // painted again.
    for (auto& [view, area] : blurring) {
        auto& painted = view->m_painted;
        // The kept picture is reused when the area is unchanged and nothing under it is damaged;
        // damage added by an earlier backdrop in this loop can make a later one render again.
        if (painted.backdrop && painted.backdropArea == area && !damage.intersects(area))
            continue;
        painted.backdrop = renderBackdrop(*view, area, scale);
        painted.backdropArea = area;
        damage.add(area);
    }
    // Nothing changed: the surface is untouched and no rectangles are returned.
    if (damage.isEmpty())
        return {};

    std::vector<PixelRect> painted;
    Pass pass;
    pass.scale = scale;
    // Occluders are gathered once and shared by every round.
    prepare(window, origin, clip, pass);
    const PixelRegion* region = &damage;
    std::unique_ptr<PixelRegion> overflow;
    // At most three rounds: the damage, then overflow twice, so ink that keeps growing cannot
    // loop.
    for (int round = 0; round < 3 && region && !region->isEmpty(); ++round) {
        auto next = std::make_unique<PixelRegion>(scale, width, height);
        pass.damage = region;
        pass.first = round == 0;
        pass.overflow = next.get();
        // One rectangle at a time, for the reason given in fillUnoccluded.
        for (auto& r : region->rectangles()) {
            // A fresh context clipped to one device-pixel rectangle per damage rectangle.
            cairo_t* cr = cairo_create(surface);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_clip(cr);
            Rect area { r.x / scale, r.y / scale, r.width / scale, r.height / scale };
            fillBackground(window, cr, area, pass);
            cairo_scale(cr, scale, scale);
            cairo_translate(cr, -frame.x(), -frame.y());
            Painter painter(cr, scale);
            // Set for each rectangle, so paint skips subtrees that do not touch it.
            pass.damageBounds = area;
            paint(window, painter, cr, origin, clip, pass, opaqueBackground(window));
            cairo_destroy(cr);
            // The returned rectangles are those painted, and may repeat across rounds.
            painted.push_back(r);
        }
        // The overflow gathered this round becomes the next round's damage; the first round's
        // damage stays on the stack.
        overflow = std::move(next);
        region = overflow.get();
    }
    cairo_surface_flush(surface);
    return painted;
}

std::shared_ptr<Image> ViewRenderer::snapshot(Window& window, double scale)
{
    Rect b = window.bounds();
    // The tiny subtraction keeps floating-point error from adding a pixel. Example: 100.5 points
    // at 2x computing as 201.0000000001 still gives 201.
    int width = static_cast<int>(std::ceil(b.width() * scale - 1e-9));
    int height = static_cast<int>(std::ceil(b.height() * scale - 1e-9));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // A full paint: no damage region, so nothing is recorded in the views' records.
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
    // Returns false when no image was made or Cairo failed to write the file.
    return cairo_surface_write_to_png(image->surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}
