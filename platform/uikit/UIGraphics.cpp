#include "UIGraphics.h"

#include "UIScreen.h"

#include <QtGlobal>

#include <cmath>
#include <vector>

namespace {
struct ImageContext {
    std::unique_ptr<QImage> image;
    CGContextRef context;
    CGFloat scale;
};
std::vector<ImageContext>& stack() {
    static std::vector<ImageContext> contexts;
    return contexts;
}
}  // namespace

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    if (!(scale > 0)) scale = UIScreen::mainScreen()->scale();
    const int w = static_cast<int>(std::ceil(std::max(0.0, size.width) * scale));
    const int h = static_cast<int>(std::ceil(std::max(0.0, size.height) * scale));
    if (w <= 0 || h <= 0) {
        qWarning("UIGraphicsBeginImageContext: invalid size %gx%g; no context is opened", size.width, size.height);
        return;
    }
    auto image = std::make_unique<QImage>(w, h, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image->fill(opaque ? Qt::black : Qt::transparent);
    auto context = std::make_shared<CGContext>(image.get(), scale);
    stack().push_back({std::move(image), std::move(context), scale});
}

CGContextRef UIGraphicsGetCurrentContext() { return stack().empty() ? nullptr : stack().back().context; }

Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    if (stack().empty()) return nullptr;
    const ImageContext& top = stack().back();
    // A copy, so drawing that continues in the context does not change the image handed out.
    QImage pixels = top.image->copy();
    return UIImage::imageWithCGImage(std::make_shared<const CGImage>(std::move(pixels)), top.scale,
                                     UIImageOrientationUp);
}

void UIGraphicsEndImageContext() {
    if (stack().empty()) return;
    stack().back().context->end();
    stack().pop_back();
}
