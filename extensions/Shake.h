#pragma once
// A short horizontal shake of a view.

#include "Foundation.h"
#include "UIKit.h"

namespace Shake {

// The key under which a shake runs on a layer; a new shake replaces a running one.
extern const Ref<NSString> kShakeAnimationKey;

// Shakes self for 0.5 seconds.
void shake(const Ref<UIView>& self);

// Shakes view for duration seconds around its current x translation: +10, -8, +8, -5, +5
// points and back, eased in and out over the whole run. No view: nothing happens.
void addShakeAnimationForView(const Ref<UIView>& self, const Ref<UIView>& view, NSTimeInterval duration);

}  // namespace Shake
