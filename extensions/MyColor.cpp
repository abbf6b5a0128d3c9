#include "MyColor.h"

namespace {
// The platform divides in single precision and hands the quotient over widened.
CGFloat component(unsigned value) { return static_cast<CGFloat>(static_cast<float>(value) / 255.0f); }

Ref<UIColor> opaque(unsigned red, unsigned green, unsigned blue) {
    return UIColor::colorWithRed(component(red), component(green), component(blue), 1);
}

unsigned scanField(const Ref<NSString>& text, NSUInteger location) {
    unsigned value = 0;  // a field without hex digits reads as 0
    NSScanner::scannerWithString(text->substringWithRange({location, 2}))->scanHexInt(&value);
    return value;
}
}  // namespace

namespace MyColor {

Ref<UIColor> colorWithHexString(const Ref<NSString>& color) {
    if (!color) return UIColor::whiteColor();
    Ref<NSString> cString =
        color->stringByTrimmingCharactersInSet(*NSCharacterSet::whitespaceAndNewlineCharacterSet())->uppercaseString();
    if (cString->length() <= 5) return UIColor::whiteColor();
    if (cString->hasPrefix(QStringLiteral("#"))) cString = cString->substringFromIndex(1);
    if (cString->length() != 6) return UIColor::whiteColor();
    return opaque(scanField(cString, 0), scanField(cString, 2), scanField(cString, 4));
}

Ref<UIColor> stylePinkColor() { return opaque(227, 95, 147); }

Ref<UIColor> styleListBackGrayColor() { return opaque(238, 235, 236); }

}  // namespace MyColor
