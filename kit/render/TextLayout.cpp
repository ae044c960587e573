/*
 * Builds, caches and measures Pango layouts for the kit's text. One LayoutCache, made on first use
 * through cache(), owns a Pango context with unhinted metrics and unrounded glyph positions, and
 * keeps built layouts in a most-recently-used list keyed by the settings' bytes and the text.
 * measureLines, lineHeight, layout and endOfText all go through cache().get, so a layout measured
 * once is reused when drawn with the same settings. A returned layout belongs to the cache and
 * stays valid only until it is evicted, the cache is cleared, or, with caching off, the next get.
 */
#include "kit/render/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <string>
#include <unordered_map>

#include <pango/pangocairo.h>

namespace kit {

namespace {

// Pango's units for a length in them: a measurement without a limit (a width of MAXFLOAT points)
// holds more than an int, and becomes the largest one.
int pangoUnits(double units)
{
    // Clamps only from above. For example, 1e9 points times PANGO_SCALE (1024) exceeds INT_MAX and
    // becomes INT_MAX, so the cast cannot overflow.
    return static_cast<int>(std::min(units, double(std::numeric_limits<int>::max())));
}

// order keeps the most recently used entry at the front, and index maps each key to its list node,
// so a hit costs one hash lookup and a splice. key is a reused buffer. uncached holds the single
// layout built while caching is off.
struct LayoutCache {
    PangoContext* context { nullptr };
    using Entry = std::pair<std::string, PangoLayout*>;
    std::list<Entry> order;
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
    bool enabled { true };
    PangoLayout* uncached { nullptr };
    std::string key;
    static constexpr size_t capacity = 4096;

    LayoutCache()
    {
        // Made once per process; every cached layout is built on this context and its options.
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context, FALSE);
        pango_context_set_language(context, pango_language_from_string("zh-cn"));
    }

    void clear()
    {
        for (auto& entry : order)
            g_object_unref(entry.second);
        order.clear();
        index.clear();
    }

    PangoLayout* build(std::string_view text, const Font& font, double width, int maxLines, LineBreakMode mode, double maxHeight, TextAlignment alignment)
    {
        PangoLayout* layout = pango_layout_new(context);
        PangoFontDescription* fd = pango_font_description_new();
        pango_font_description_set_family(fd, TextLayout::systemFamily);
        pango_font_description_set_weight(fd, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_absolute_size(fd, font.pointSize * PANGO_SCALE);
        pango_layout_set_font_description(layout, fd);
        pango_font_description_free(fd);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        if (width >= 0) {
            pango_layout_set_width(layout, pangoUnits(std::floor(width * PANGO_SCALE)));
            pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        }
        PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
        switch (mode) {
        case LineBreakMode::TruncateHead:
            ellipsize = PANGO_ELLIPSIZE_START;
            break;
        case LineBreakMode::TruncateMiddle:
            ellipsize = PANGO_ELLIPSIZE_MIDDLE;
            break;
        case LineBreakMode::TruncateTail:
            ellipsize = PANGO_ELLIPSIZE_END;
            break;
        default:
            break;
        }
        // A negative Pango height counts lines: maxLines 2 gives -2, at most two lines. A line
        // limit takes precedence over maxHeight.
        if (maxLines > 0)
            pango_layout_set_height(layout, -maxLines);
        else if (maxHeight >= 0)
            pango_layout_set_height(layout, pangoUnits(maxHeight * PANGO_SCALE));
        // Ellipsis is set only with a width and a line or height limit, so an unlimited layout
        // just wraps. Modes other than the three truncations keep PANGO_ELLIPSIZE_NONE.
        if (width >= 0 && (maxLines > 0 || maxHeight >= 0))
            pango_layout_set_ellipsize(layout, ellipsize);
        pango_layout_set_alignment(layout, alignment == TextAlignment::Center ? PANGO_ALIGN_CENTER : alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                                                                                       : PANGO_ALIGN_LEFT);
        return layout;
    }

    PangoLayout* get(std::string_view text, const Font& font, double width, int maxLines, LineBreakMode mode, double maxHeight, TextAlignment alignment)
    {
        // With caching off, each call frees the previous uncached layout, so an earlier returned
        // pointer must not be used after the next get.
        if (!enabled) {
            if (uncached)
                g_object_unref(uncached);
            uncached = build(text, font, width, maxLines, mode, maxHeight, alignment);
            return uncached;
        }
        // The key: the settings' bytes, then the text.
        key.clear();
        // Settings go in as fixed-size raw bytes with the text last, so two keys match only when
        // every setting and the text match.
        auto add = [this](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
        add(font.pointSize);
        add(font.bold);
        add(width);
        add(maxLines);
        add(int(mode));
        add(maxHeight);
        add(int(alignment));
        key.append(text);
        if (auto it = index.find(key); it != index.end()) {
            order.splice(order.begin(), order, it->second);
            return it->second->second;
        }
        PangoLayout* layout = build(text, font, width, maxLines, mode, maxHeight, alignment);
        order.emplace_front(key, layout);
        index.emplace(key, order.begin());
        // The new entry is inserted before trimming, so it sits at the front and is never the one
        // evicted. At most capacity entries remain.
        if (order.size() > capacity) {
            g_object_unref(order.back().second);
            index.erase(order.back().first);
            order.pop_back();
        }
        return layout;
    }
};

LayoutCache& cache()
{
    static LayoutCache instance;
    return instance;
}

Size logicalSize(PangoLayout* layout)
{
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return { double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE };
}

}

Size TextLayout::measure(std::string_view text, const Font& font, Size maxSize)
{
    return measureLines(text, font, maxSize, 0, LineBreakMode::WordWrap);
}

Size TextLayout::measureLines(std::string_view text, const Font& font, Size maxSize, int numberOfLines, LineBreakMode mode)
{
    // Empty text measures zero rather than the height of the one empty line a layout would have.
    if (text.empty())
        return { 0, 0 };
    // Wraps only with a positive maximum width and more than one line allowed; otherwise -1 lays
    // out unwrapped lines.
    double width = maxSize.width > 0 && numberOfLines != 1 ? maxSize.width : -1;
    // Truncation modes all map to WordWrap and no limits are set, so they share one cached layout;
    // the loop below applies the limits.
    PangoLayout* layout = cache().get(text, font, width, 0, mode == LineBreakMode::CharWrap ? mode : LineBreakMode::WordWrap, -1, TextAlignment::Left);
    int lines = pango_layout_get_line_count(layout);
    int keep = lines;
    if (numberOfLines > 0)
        keep = std::min(keep, numberOfLines);
    double height = 0;
    double widest = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int i = 0;
    // Lines are added until keep is reached or the next would pass maxSize.height, and the first
    // line always counts. Example: line heights of 20 and a height of 50 give two lines, height
    // 40, since a third would reach 60.
    do {
        if (i >= keep)
            break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        double lineHeight = double(logical.height) / PANGO_SCALE;
        if (i > 0 && maxSize.height > 0 && height + lineHeight > maxSize.height + 1e-9)
            break;
        height += lineHeight;
        widest = std::max(widest, double(logical.width) / PANGO_SCALE);
        ++i;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    // A positive maxSize.width caps the result even when an unbreakable line is wider.
    if (width >= 0)
        widest = std::min(widest, maxSize.width);
    else if (maxSize.width > 0)
        widest = std::min(widest, maxSize.width);
    return { widest, height };
}

double TextLayout::lineHeight(const Font& font)
{
    return logicalSize(cache().get("X", font, -1, 0, LineBreakMode::Clip, -1, TextAlignment::Left)).height;
}

PangoLayout* TextLayout::layout(std::string_view text, const Font& font, double width, int maxLines, LineBreakMode mode, double maxHeight, TextAlignment alignment)
{
    return cache().get(text, font, width, maxLines, mode, maxHeight, alignment);
}

Point TextLayout::endOfText(std::string_view text, const Font& font, double width, TextAlignment alignment)
{
    PangoLayout* wrapped = layout(text, font, width, 0, LineBreakMode::WordWrap, -1, alignment);
    PangoRectangle caret;
    // Byte index text.size() puts the caret after the last byte; its x and the line's top are
    // converted from Pango units to points.
    pango_layout_get_cursor_pos(wrapped, static_cast<int>(text.size()), &caret, nullptr);
    return { double(caret.x) / PANGO_SCALE, double(caret.y) / PANGO_SCALE };
}

void TextLayout::clearCache()
{
    cache().clear();
}

size_t TextLayout::cacheSize()
{
    return cache().order.size();
}

void TextLayout::setCacheEnabled(bool enabled)
{
    // Turning caching off keeps existing entries; clearCache() frees them.
    cache().enabled = enabled;
}

}
