#pragma once

#include <string>

#include "kit/core/Geometry.h"
#include "kit/ui/IndexPath.h"

namespace kit {

enum class CollectionElementCategory {
    Cell,
    SupplementaryView,
};

// Where one element of a collection goes: an item's cell or a section's supplementary view.
struct CollectionViewLayoutAttributes {
    CollectionElementCategory category { CollectionElementCategory::Cell };
    std::string kind;
    IndexPath indexPath;
    Rect frame;

    Size size() const { return frame.size; }
    Point center() const { return frame.center(); }
};

}
