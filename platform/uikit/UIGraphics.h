#pragma once
// Bitmap image contexts: UIGraphicsBeginImageContext ... UIGraphicsEndImageContext. Contexts
// nest; the current context is the most recently begun one. Main thread only, like the platform's.

#include "CGContext.h"
#include "UIImage.h"

// A transparent context of size points at scale 1.
void UIGraphicsBeginImageContext(CGSize size);
// scale 0 means the main screen's scale; an opaque context starts black instead of transparent.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
// nullptr when no image context is open.
CGContextRef UIGraphicsGetCurrentContext();
// A new image of what the current context holds, at the context's scale; nil when none is open.
Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();
