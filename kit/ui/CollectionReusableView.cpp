/*
 * A collection's reusable view, built with a frame given through View.
 */
#include "kit/ui/CollectionReusableView.h"

namespace kit {

CollectionReusableView::CollectionReusableView(const Rect& frame)
    : View(frame)
{
}

}
