#pragma once
// The application's two fixed colours and a colour read from hex text.

#include "Foundation.h"
#include "UIKit.h"

namespace MyColor {

// "#RRGGBB" or "RRGGBB" (blanks and line ends around it, any case) as an opaque colour; white
// for nil and for any other shape of text. Never nil.
Ref<UIColor> colorWithHexString(const Ref<NSString>& color);

// Red 227, green 95, blue 147; a new colour on every call.
Ref<UIColor> stylePinkColor();

// Red 238, green 235, blue 236; a new colour on every call.
Ref<UIColor> styleListBackGrayColor();

}  // namespace MyColor
