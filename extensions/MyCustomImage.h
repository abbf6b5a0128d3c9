#pragma once
// A one-colour image and a centre cut of an image to an aspect ratio.

#include "Foundation.h"
#include "UIKit.h"

namespace MyCustomImage {

// The largest centred part of self with the aspect ratio of size, as a new image of scale 1
// and upright orientation; nil when self has no bitmap or the cut is empty (a side of 0).
Ref<UIImage> sizeImage(const Ref<UIImage>& self, CGSize size);

// A new 1-by-1 image (scale 1) filled with color, its alpha kept.
Ref<UIImage> imageWithColor(const Ref<UIColor>& color);

}  // namespace MyCustomImage
