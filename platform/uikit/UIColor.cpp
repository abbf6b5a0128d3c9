/*
 * Builds colours as shared immutable CGColor values, either gray with components (white, alpha) or
 * RGB with (red, green, blue, alpha), and answers conversions, alpha variants, descriptions,
 * equality and hashing from that one component list. getRed, getWhite and colorWithAlphaComponent
 * all index into this layout.
 */
#include "UIColor.h"

UIColor::UIColor(CGColor::Space space, std::vector<CGFloat> components)
    : cg_(std::make_shared<const ::CGColor>(space, std::move(components))) {}

Ref<UIColor> UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return std::make_shared<UIColor>(CGColor::Space::RGB, std::vector<CGFloat>{red, green, blue, alpha});
}

Ref<UIColor> UIColor::colorWithQColor(const QColor& c) {
    // Each 8-bit channel maps n to n / 255, so 255 gives 1.0 and 128 gives about 0.502.
    return colorWithRed(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
}

Ref<UIColor> UIColor::colorWithWhite(CGFloat white, CGFloat alpha) {
    return std::make_shared<UIColor>(CGColor::Space::Gray, std::vector<CGFloat>{white, alpha});
}

// Each named colour is a function-local static, built once on the first call and then returned as
// the same shared object.
#define QUORVEL_NAMED_COLOR(name, expr)     \
    Ref<UIColor> UIColor::name() {          \
        static const Ref<UIColor> c = expr; \
        return c;                           \
    }
QUORVEL_NAMED_COLOR(blackColor, colorWithWhite(0, 1))
QUORVEL_NAMED_COLOR(darkGrayColor, colorWithWhite(1.0 / 3.0, 1))
QUORVEL_NAMED_COLOR(lightGrayColor, colorWithWhite(2.0 / 3.0, 1))
QUORVEL_NAMED_COLOR(whiteColor, colorWithWhite(1, 1))
QUORVEL_NAMED_COLOR(grayColor, colorWithWhite(0.5, 1))
QUORVEL_NAMED_COLOR(clearColor, colorWithWhite(0, 0))
QUORVEL_NAMED_COLOR(redColor, colorWithRed(1, 0, 0, 1))
QUORVEL_NAMED_COLOR(greenColor, colorWithRed(0, 1, 0, 1))
QUORVEL_NAMED_COLOR(blueColor, colorWithRed(0, 0, 1, 1))
QUORVEL_NAMED_COLOR(cyanColor, colorWithRed(0, 1, 1, 1))
QUORVEL_NAMED_COLOR(yellowColor, colorWithRed(1, 1, 0, 1))
QUORVEL_NAMED_COLOR(magentaColor, colorWithRed(1, 0, 1, 1))
QUORVEL_NAMED_COLOR(orangeColor, colorWithRed(1, 0.5, 0, 1))
QUORVEL_NAMED_COLOR(purpleColor, colorWithRed(0.5, 0, 0.5, 1))
QUORVEL_NAMED_COLOR(brownColor, colorWithRed(0.6, 0.4, 0.2, 1))
#undef QUORVEL_NAMED_COLOR

bool UIColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
    const auto& c = cg_->components();
    const bool gray = cg_->space() == CGColor::Space::Gray;
    // A gray colour holds (white, alpha), so its white value is copied into red, green and blue;
    // darkGrayColor, for example, gives 1/3 for each.
    if (red) *red = c[0];
    if (green) *green = gray ? c[0] : c[1];
    if (blue) *blue = gray ? c[0] : c[2];
    if (alpha) *alpha = cg_->alpha();
    return true;
}

bool UIColor::getWhite(CGFloat* white, CGFloat* alpha) const {
    // RGB colours return false and leave the outputs untouched.
    if (cg_->space() != CGColor::Space::Gray) return false;
    if (white) *white = cg_->components()[0];
    if (alpha) *alpha = cg_->alpha();
    return true;
}

Ref<UIColor> UIColor::colorWithAlphaComponent(CGFloat alpha) const {
    auto components = cg_->components();
    // Alpha is the last component in both layouts, so replacing back() works for gray and RGB
    // alike.
    components.back() = alpha;
    return std::make_shared<UIColor>(cg_->space(), std::move(components));
}

QString UIColor::className() const {
    return cg_->space() == CGColor::Space::Gray ? QStringLiteral("UIDeviceWhiteColor")
                                                : QStringLiteral("UIDeviceRGBColor");
}

QString UIColor::description() const {
    QString text = cg_->space() == CGColor::Space::Gray ? QStringLiteral("UIDeviceWhiteColorSpace")
                                                        : QStringLiteral("UIDeviceRGBColorSpace");
    // whiteColor, for instance, describes as "UIDeviceWhiteColorSpace 1 1".
    for (CGFloat c : cg_->components()) text += QLatin1Char(' ') + QString::number(c, 'g', 6);
    return text;
}

bool UIColor::isEqual(const NSObject& other) const {
    const auto* o = dynamic_cast<const UIColor*>(&other);
    return o && o->cg_->space() == cg_->space() && o->cg_->components() == cg_->components();
}

std::size_t UIColor::hash() const {
    // Folds the space and every component into the hash, so colours that are equal under isEqual
    // hash alike.
    std::size_t h = static_cast<std::size_t>(cg_->space());
    for (CGFloat c : cg_->components()) h = h * 31 + std::hash<CGFloat>{}(c);
    return h;
}
