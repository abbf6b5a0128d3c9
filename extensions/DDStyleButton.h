#pragma once
// Button styles: a filled pink one with rounded corners, and a light one that changes nothing.

#include "Foundation.h"
#include "UIKit.h"

namespace DDStyleButton {

// Corners of radius 4 (clipped), pink background while enabled, light grey while disabled,
// white title in the system font of size 15.
void myRoundCornerStrongStyle(const Ref<UIButton>& self);

// Leaves the button as it is.
void myRoundCornerLightStyle(const Ref<UIButton>& self);

}  // namespace DDStyleButton
