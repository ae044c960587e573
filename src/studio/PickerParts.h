#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/Geometry.h"
#include "kit/core/Value.h"

namespace kit {
class Button;
class Control;
class ImageView;
class Label;
class View;
}

namespace tamsola {

class CircleButton;
class Slider;

// The pieces the music and picture pickers share: the white title, the style strip under the
// navigation bar with its style button and triangle, the green "下一步" footer and the dimming
// cover behind the style pop-up.
class PickerParts {
public:
    static constexpr const char* nextTitle = "下一步";

    struct StyleStrip {
        std::shared_ptr<kit::ImageView> strip;
        std::shared_ptr<CircleButton> button;
        std::shared_ptr<kit::ImageView> triangle;
    };

    static std::shared_ptr<kit::Label> titleView(const std::string& text, double screenWidth);
    // The strip (0, 64, W, 44) with the button "全部" at (20, 9, 100, 34) and the triangle in it.
    static StyleStrip styleStrip(double screenWidth);
    // (7, H - 51, W - 14, 44), firing `action` on touch-up inside.
    static std::shared_ptr<kit::Button> footerButton(kit::Size screen, std::function<void()> action);
    // Black at alpha 0.5 over `bounds`, calling `action` on touch-up inside.
    static std::shared_ptr<kit::Control> cover(const kit::Rect& bounds, std::function<void()> action);

    // The items of a list reply (pictures, reading roles): one record per object of the array
    // that has an id; other elements, and objects without one, are no items.
    static std::vector<std::shared_ptr<Slider>> itemsWithIds(const kit::Value& reply);
};

}
