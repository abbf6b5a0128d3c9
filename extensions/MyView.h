#pragma once
// Moving a view's anchor point without moving the view.

#include "Foundation.h"
#include "UIKit.h"

namespace MyView {

// Sets the anchor point of self's layer to anchorPoint (unit coordinates of its bounds) and
// moves the centre so that the frame stays where it was.
void setAnchorPoint(const Ref<UIView>& self, CGPoint anchorPoint);

}  // namespace MyView
