#pragma once

#include <cstddef>
#include <string_view>

#include "kit/core/Geometry.h"
#include "kit/render/Font.h"

typedef struct _PangoLayout PangoLayout;

namespace kit {

// Pango text layout in the one system font family ("Noto Sans CJK SC", language zh-cn), with
// unhinted, unrounded metrics. Layouts are cached by text, font, width and line settings, so
// measuring and drawing the same text again costs a lookup. Main thread only.
class TextLayout {
public:
    static constexpr const char* systemFamily = "Noto Sans CJK SC";

    // The bounding size of the text as the platform's line-fragment-origin measurement gives it:
    // wrapped at maxSize.width onto as many lines as it needs, the height the sum of the line
    // heights (only whole lines that fit within maxSize.height, at least one), the width that of
    // the widest line. Not rounded.
    static Size measure(std::string_view text, const Font&, Size maxSize);
    // The size a label needs: at most numberOfLines lines (0 = any), wrapped at maxSize.width.
    static Size measureLines(std::string_view text, const Font&, Size maxSize, int numberOfLines, LineBreakMode);
    // The height of one line of the font.
    static double lineHeight(const Font&);
    // Where a caret after the last character of the text stands when the text is wrapped at
    // width: the left edge and the top of the last line (a line break starts a new, empty one),
    // relative to the layout's origin.
    static Point endOfText(std::string_view text, const Font&, double width, TextAlignment);

    // A cached layout for drawing: wrapped at width (negative: no wrapping), cut to maxLines
    // (0 = any) and to maxHeight (negative: no limit) with the mode's ellipsis. Owned by the cache.
    static PangoLayout* layout(std::string_view text, const Font&, double width, int maxLines, LineBreakMode, double maxHeight, TextAlignment);

    static void clearCache();
    static size_t cacheSize();
    static void setCacheEnabled(bool enabled);
};

}
