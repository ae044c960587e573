#pragma once

#include <memory>
#include <string>

#include "kit/ui/Forward.h"

namespace kit {

// URL images for views, through ImageLoader::shared(). Each call first forgets the view's
// earlier load (its image will not be applied) and clears the image, as no placeholder is
// used; an image already in the memory cache (with the copy the view draws) is set at once, any
// other is set when it has loaded, if the view still exists. An empty, invalid or failing URL leaves the image empty.
// The picture is decoded to the smallest size with its proportions that covers the view on
// screen at the screen's scale (a view waiting for its first layout is laid out first; one that
// still has no size takes the screen's), and the copy the view draws in its content mode is
// made with the decoding. Main thread only.
void setImageWithURL(const std::shared_ptr<ImageView>&, const std::string& url);
void setImageWithURL(const std::shared_ptr<Button>&, const std::string& url, ControlState);
void setBackgroundImageWithURL(const std::shared_ptr<Button>&, const std::string& url, ControlState);
// Forgets the view's pending load without touching its image.
void cancelCurrentImageLoad(const ImageView*);

}
