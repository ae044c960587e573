#pragma once

#include <string_view>

#include "kit/core/Geometry.h"
#include "kit/render/Font.h"

namespace tamsola {

// The size a text takes in a font: wrapped at the maximum width onto as many lines as it needs,
// its height the sum of the line heights, not rounded.
class CalculateHeightFromString {
public:
    static kit::Size sizeOfTextWithMaxSize(std::string_view text, kit::Size maxSize, const kit::Font& font);
    static kit::Size sizeWithText(std::string_view text, kit::Size maxSize, const kit::Font& font)
    {
        return sizeOfTextWithMaxSize(text, maxSize, font);
    }
};

}
