#include "support/LayoutInvariants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <regex>
#include <sstream>
#include <typeinfo>

#include "kit/core/Geometry.h"
#include "kit/render/Font.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"

namespace tamsola::test {

namespace {

// Half a point: one device pixel at the 2x the screens are drawn at.
constexpr double tolerance = 0.5;

std::string typeName(const kit::View& view)
{
    const char* mangled = typeid(view).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Views made through kit::make carry their class as a template argument.
    if (auto open = name.find('<'); open != std::string::npos && name.back() == '>')
        name = name.substr(open + 1, name.size() - open - 2);
    if (auto colon = name.rfind("::"); colon != std::string::npos)
        name = name.substr(colon + 2);
    return name;
}

std::string inQuotes(const std::string& text)
{
    std::string flat = text;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    return "\"" + flat + "\"";
}

std::string rectText(const kit::Rect& r)
{
    std::ostringstream out;
    out << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
    return out.str();
}

kit::Rect inWindow(const kit::View& view, const kit::Rect& rect)
{
    kit::Point origin = view.convertToWindow(rect.origin);
    return { origin, rect.size };
}

struct Painted {
    kit::View* view;
    kit::Rect visible;
};

// Every view with something on screen, in the order they are drawn.
void collect(kit::View& view, std::vector<Painted>& out)
{
    if (view.isHidden() || view.alpha() <= 0.01)
        return;
    kit::Rect visible = view.visibleRectInWindow();
    if (!visible.isEmpty())
        out.push_back({ &view, visible });
    for (auto& subview : view.subviews())
        collect(*subview, out);
}

bool covers(const kit::Rect& outer, const kit::Rect& inner)
{
    return outer.minX() <= inner.minX() + tolerance && outer.minY() <= inner.minY() + tolerance && outer.maxX() >= inner.maxX() - tolerance
        && outer.maxY() >= inner.maxY() - tolerance;
}

// Where a label's text is drawn, in the label's own coordinates (as Label::draw places it).
kit::Rect textRect(const kit::Label& label)
{
    kit::Rect b = label.bounds();
    int lines = label.numberOfLines();
    kit::Size used = kit::TextLayout::measureLines(label.text(), label.font(), { lines == 1 ? 0 : b.width(), 0 }, lines, kit::LineBreakMode::WordWrap);
    double lineHeight = kit::TextLayout::lineHeight(label.font());
    int fitting = lineHeight > 0 ? std::max(1, static_cast<int>(std::floor(b.height() / lineHeight + 1e-6))) : 1;
    int shown = lines == 0 ? fitting : std::min(lines, fitting);
    double height = std::min(used.height, shown * lineHeight);
    double width = std::min(used.width, b.width());
    double x = b.x();
    if (label.textAlignment() == kit::TextAlignment::Center)
        x += (b.width() - width) / 2;
    else if (label.textAlignment() == kit::TextAlignment::Right)
        x += b.width() - width;
    return { x, b.y() + (b.height() - used.height) / 2 + (used.height - height) / 2, width, height };
}

// Where a view's drawing can show in window coordinates: the window, cut by every ancestor
// that clips, and by the view itself when it clips. Along an axis a list scrolls, what lies
// beyond the list's edge (or the screen's) is scrolled out of sight, not cut: that axis is left
// open from the list up.
kit::Rect drawableRegion(const kit::View& view)
{
    double minX = -1e9, maxX = 1e9, minY = -1e9, maxY = 1e9;
    bool openX = false, openY = false;
    auto clip = [&](const kit::View& v) {
        kit::Rect r = inWindow(v, v.bounds());
        if (!openX) {
            minX = std::max(minX, r.minX());
            maxX = std::min(maxX, r.maxX());
        }
        if (!openY) {
            minY = std::max(minY, r.minY());
            maxY = std::min(maxY, r.maxY());
        }
    };
    if (view.clipsToBounds())
        clip(view);
    for (const kit::View* v = view.superview(); v; v = v->superview()) {
        if (auto* list = dynamic_cast<const kit::ScrollView*>(v)) {
            openX = openX || list->canScrollHorizontally();
            openY = openY || list->canScrollVertically();
        }
        if (v->clipsToBounds() || !v->superview())
            clip(*v);
    }
    return { minX, minY, maxX - minX, maxY - minY };
}

// Whether the whole text shows: its width within the frame (else it ends in an ellipsis), every
// line it needs among the lines the frame's height gives, and its glyphs where clipping lets them
// show.
std::string textCut(const kit::Label& label)
{
    kit::Rect b = label.bounds();
    const kit::Font font = label.font();
    double lineHeight = kit::TextLayout::lineHeight(font);
    std::ostringstream out;
    auto add = [&out](const auto&... parts) {
        if (out.tellp() > 0)
            out << "; ";
        (out << ... << parts);
    };
    if (label.numberOfLines() == 1) {
        kit::Size used = kit::TextLayout::measureLines(label.text(), font, { 0, 0 }, 1, kit::LineBreakMode::WordWrap);
        if (used.width > b.width() + tolerance)
            add("a text ", used.width, " wide in a width of ", b.width());
    } else {
        kit::Size whole = kit::TextLayout::measureLines(label.text(), font, { b.width(), 0 }, 0, kit::LineBreakMode::WordWrap);
        int needed = lineHeight > 0 ? static_cast<int>(std::lround(whole.height / lineHeight)) : 1;
        int fitting = lineHeight > 0 ? std::max(1, static_cast<int>(std::floor(b.height() / lineHeight + 1e-6))) : 1;
        int shown = label.numberOfLines() == 0 ? fitting : std::min(label.numberOfLines(), fitting);
        if (needed > shown)
            add(needed, " lines of which ", shown, " show");
    }
    // The glyphs: the text's width and, per line, the font's size, centred as drawn.
    kit::Rect drawn = textRect(label);
    int lines = lineHeight > 0 ? std::max(1, static_cast<int>(std::lround(drawn.height() / lineHeight))) : 1;
    double glyphs = drawn.height() - lines * (lineHeight - font.pointSize);
    kit::Rect ink = inWindow(label, { drawn.x(), b.y() + (b.height() - glyphs) / 2, drawn.width(), glyphs });
    if (!covers(drawableRegion(label), ink))
        add("the glyphs at ", rectText(ink), " are clipped to ", rectText(drawableRegion(label)));
    return out.str();
}

bool isAncestor(const kit::View* ancestor, const kit::View* view)
{
    for (const kit::View* v = view->superview(); v; v = v->superview()) {
        if (v == ancestor)
            return true;
    }
    return false;
}

// What is left of a rectangle once an opaque one lies over it: the rectangle cut back from the
// side the opaque one covers (only a whole side can be cut off and leave one rectangle).
kit::Rect uncovered(kit::Rect rect, const kit::Rect& over)
{
    if (over.isEmpty() || !over.intersects(rect))
        return rect;
    if (covers(over, rect))
        return {};
    bool fullHeight = over.minY() <= rect.minY() + tolerance && over.maxY() >= rect.maxY() - tolerance;
    bool fullWidth = over.minX() <= rect.minX() + tolerance && over.maxX() >= rect.maxX() - tolerance;
    if (fullHeight && over.minX() <= rect.minX() + tolerance)
        return { over.maxX(), rect.y(), rect.maxX() - over.maxX(), rect.height() };
    if (fullHeight && over.maxX() >= rect.maxX() - tolerance)
        return { rect.x(), rect.y(), over.minX() - rect.minX(), rect.height() };
    if (fullWidth && over.minY() <= rect.minY() + tolerance)
        return { rect.x(), over.maxY(), rect.width(), rect.maxY() - over.maxY() };
    if (fullWidth && over.maxY() >= rect.maxY() - tolerance)
        return { rect.x(), rect.y(), rect.width(), over.minY() - rect.minY() };
    return rect;
}

// What of `rect` a view drawn over it leaves in sight. An opaque view hides what lies under its
// bounds; a rounded one all but its corners (its bounds narrowed by the radius, or lowered by
// it); an opaque picture hides what lies under it.
kit::Rect leftInSight(const kit::View& view, const kit::Rect& visible, kit::Rect rect)
{
    for (const kit::View* v = &view; v; v = v->superview()) {
        if (v->alpha() < 1)
            return rect;
    }
    if (view.backgroundColor().alpha >= 1) {
        double r = view.cornerRadius();
        rect = uncovered(rect, visible.insetBy(r, 0));
        return uncovered(rect, visible.insetBy(0, r));
    }
    if (kit::Rect content = view.opaqueContentRect(); !content.isEmpty())
        return uncovered(rect, inWindow(view, content).intersection(visible));
    return rect;
}

}

std::string describeView(const kit::View& view)
{
    std::string text = view.visibleText();
    return typeName(view) + (text.empty() ? "" : " " + inQuotes(text));
}

std::vector<LayoutFinding> layoutFindings(kit::View& root)
{
    root.layoutIfNeeded();
    std::vector<Painted> painted;
    collect(root, painted);
    std::vector<LayoutFinding> findings;

    for (auto& [view, visible] : painted) {
        kit::View* parent = view->superview();
        if (!parent || parent->clipsToBounds())
            continue;
        if (!covers(parent->bounds(), view->frame())) {
            findings.push_back({ LayoutAllowance::Kind::OutsideParent, describeView(*view) + " in " + describeView(*parent),
                "frame " + rectText(view->frame()) + " outside the bounds " + rectText(parent->bounds()) });
        }
    }

    struct Text {
        size_t order;
        const kit::Label* label;
        kit::Rect rect;
    };
    std::vector<Text> texts;
    for (size_t i = 0; i < painted.size(); ++i) {
        auto* label = dynamic_cast<const kit::Label*>(painted[i].view);
        if (!label || label->text().empty())
            continue;
        if (std::string cut = textCut(*label); !cut.empty())
            findings.push_back({ LayoutAllowance::Kind::TextCut, describeView(*label) + (label->superview() ? " in " + describeView(*label->superview()) : ""), cut });
        kit::Rect rect = inWindow(*label, textRect(*label)).intersection(painted[i].visible);
        if (rect.isEmpty())
            continue;
        for (size_t j = i + 1; j < painted.size() && !rect.isEmpty(); ++j) {
            if (!isAncestor(painted[i].view, painted[j].view))
                rect = leftInSight(*painted[j].view, painted[j].visible, rect);
        }
        if (!rect.isEmpty())
            texts.push_back({ i, label, rect });
    }
    for (size_t a = 0; a < texts.size(); ++a) {
        for (size_t b = a + 1; b < texts.size(); ++b) {
            kit::Rect overlap = texts[a].rect.intersection(texts[b].rect);
            if (overlap.width() > tolerance && overlap.height() > tolerance) {
                findings.push_back({ LayoutAllowance::Kind::TextsOverlap, inQuotes(texts[a].label->text()) + " over " + inQuotes(texts[b].label->text()),
                    rectText(texts[a].rect) + " and " + rectText(texts[b].rect) });
            }
        }
    }
    return findings;
}

std::vector<std::string> layoutViolations(kit::View& root, const std::vector<LayoutAllowance>& allowed)
{
    static const char* const kinds[] = { "outside its parent", "texts overlap", "text cut" };
    std::vector<std::string> violations;
    for (auto& finding : layoutFindings(root)) {
        bool isAllowed = std::any_of(allowed.begin(), allowed.end(), [&](const LayoutAllowance& allowance) {
            return allowance.kind == finding.kind && std::regex_search(finding.description, std::regex(allowance.what));
        });
        if (!isAllowed)
            violations.push_back(std::string(kinds[static_cast<int>(finding.kind)]) + ": " + finding.description + ": " + finding.detail);
    }
    return violations;
}

}
