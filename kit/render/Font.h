#pragma once

#include <string>

namespace kit {

enum class TextAlignment {
    Left,
    Center,
    Right,
};
enum class LineBreakMode {
    WordWrap,
    CharWrap,
    Clip,
    TruncateHead,
    TruncateTail,
    TruncateMiddle,
};
enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// The system font at a point size (one family for every size, as the platform's system font).
struct Font {
    double pointSize { 17 };
    bool bold { false };

    static Font systemFont(double size) { return { size, false }; }
    static Font boldSystemFont(double size) { return { size, true }; }
    bool operator==(const Font&) const = default;
};

}
