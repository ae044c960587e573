#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "kit/core/Geometry.h"

namespace kit {

// The phone's screen: its bounds in points (one of the four phone sizes) and its scale.
// Tests and the driver choose the size before the application builds its window.
class Screen {
public:
    static Screen& main();
    static constexpr std::array<Size, 4> phoneSizes { Size { 320, 480 }, Size { 320, 568 }, Size { 375, 667 }, Size { 414, 736 } };
    // A screen preset "WxH" (or "WXH") in points; nullopt unless both numbers are positive.
    static std::optional<Size> sizeFromPreset(std::string_view);

    Rect bounds() const { return { 0, 0, m_size.width, m_size.height }; }
    Size size() const { return m_size; }
    void setSize(Size size) { m_size = size; }
    double scale() const { return 2; }

private:
    Screen() = default;
    Size m_size { 320, 568 };
};

}
