#include "UIScreen.h"

#include "NSBundle.h"
#include "NSNumber.h"
#include "NSString.h"

namespace {
CGFloat setting(const QString& key, CGFloat fallback) {
    const id value = NSBundle::mainBundle().objectForInfoDictionaryKey(key);
    double v = 0;
    if (auto n = as<NSNumber>(value))
        v = n->doubleValue();
    else if (auto s = as<NSString>(value))
        v = s->doubleValue();
    // A size the window could not take falls back to the phone's own.
    return v >= 100 && v <= 4000 ? v : fallback;
}
}  // namespace

Ref<UIScreen> UIScreen::mainScreen() {
    static const Ref<UIScreen> screen = std::make_shared<UIScreen>(
        CGRectMake(0, 0, setting(QStringLiteral("ScreenWidth"), 375), setting(QStringLiteral("ScreenHeight"), 667)),
        1.0);
    return screen;
}
