#pragma once
// UIScreen: the phone's screen. Its bounds are the package settings ScreenWidth and
// ScreenHeight (375 x 667 points by default); one point is one device-independent pixel.

#include "CGGeometry.h"
#include "NSObject.h"

class UIScreen : public NSObject {
public:
    UIScreen(CGRect bounds, CGFloat scale) : bounds_(bounds), scale_(scale) {}
    static Ref<UIScreen> mainScreen();

    CGRect bounds() const { return bounds_; }
    CGFloat scale() const { return scale_; }

    QString className() const override { return QStringLiteral("UIScreen"); }

private:
    CGRect bounds_;
    CGFloat scale_;
};
