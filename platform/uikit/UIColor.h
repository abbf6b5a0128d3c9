#pragma once
// UIColor: an immutable colour in the device white or device RGB space, as the platform keeps
// them. Equality compares the space and the components exactly, like the platform's isEqual:
// (so whiteColor is not equal to colorWithRed:1 green:1 blue:1 alpha:1).

#include "CGColor.h"
#include "NSObject.h"

#include <QColor>

class UIColor : public NSObject {
public:
    UIColor(::CGColor::Space space, std::vector<CGFloat> components);

    static Ref<UIColor> colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static Ref<UIColor> colorWithWhite(CGFloat white, CGFloat alpha);

    // The platform's named colours (each call gives the same shared object).
    static Ref<UIColor> blackColor();      // white 0
    static Ref<UIColor> darkGrayColor();   // white 1/3
    static Ref<UIColor> lightGrayColor();  // white 2/3
    static Ref<UIColor> whiteColor();      // white 1
    static Ref<UIColor> grayColor();       // white 0.5
    static Ref<UIColor> clearColor();      // white 0, alpha 0
    static Ref<UIColor> redColor();
    static Ref<UIColor> greenColor();
    static Ref<UIColor> blueColor();
    static Ref<UIColor> cyanColor();
    static Ref<UIColor> yellowColor();
    static Ref<UIColor> magentaColor();
    static Ref<UIColor> orangeColor();
    static Ref<UIColor> purpleColor();
    static Ref<UIColor> brownColor();

    // The components converted to RGB; false never happens for the two spaces kept here.
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    // Only for colours of the white space, like the platform.
    bool getWhite(CGFloat* white, CGFloat* alpha) const;
    Ref<UIColor> colorWithAlphaComponent(CGFloat alpha) const;

    // Platform hook: an RGB colour from Qt's 8-bit components (n / 255 each).
    static Ref<UIColor> colorWithQColor(const QColor& color);

    CGColorRef CGColor() const { return cg_; }
    QColor qColor() const { return cg_->qColor(); }

    QString className() const override;
    QString description() const override;
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override;

private:
    CGColorRef cg_;
};
