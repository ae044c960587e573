/*
 * Measures a text by handing it straight to the toolkit's text layout, unchanged.
 */
#include "support/CalculateHeightFromString.h"

#include "kit/render/TextLayout.h"

namespace tamsola {

kit::Size CalculateHeightFromString::sizeOfTextWithMaxSize(std::string_view text, kit::Size maxSize, const kit::Font& font)
{
    return kit::TextLayout::measure(text, font, maxSize);
}

}
