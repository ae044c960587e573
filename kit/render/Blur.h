#pragma once

#include <memory>

#include "kit/render/Forward.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kit {

// A cheap soft blur of a picture (premultiplied ARGB32): reduced by `reduction` in each
// direction (averaging the pixels each reduced pixel covers), then box-blurred `passes` times
// with the given radius (in reduced pixels), edges repeated. The result is the reduced picture;
// drawn back at the original size with bilinear filtering it reads as a wide blur. Null when
// the picture is empty.
std::shared_ptr<Image> reducedBlur(cairo_surface_t* picture, int reduction, int radius, int passes);

}
