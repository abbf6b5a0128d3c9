#include "CGImage.h"

std::size_t CGImageGetWidth(const CGImageRef& image) {
    return image ? static_cast<std::size_t>(image->qImage().width()) : 0;
}

std::size_t CGImageGetHeight(const CGImageRef& image) {
    return image ? static_cast<std::size_t>(image->qImage().height()) : 0;
}

CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, CGRect rect) {
    if (!image || image->qImage().isNull()) return nullptr;
    if (CGRectIsNull(rect) || std::isnan(rect.origin.x) || std::isnan(rect.origin.y) || std::isnan(rect.size.width) ||
        std::isnan(rect.size.height))
        return nullptr;
    const QImage& src = image->qImage();
    const CGRect cut = CGRectIntersection(CGRectIntegral(rect), CGRectMake(0, 0, src.width(), src.height()));
    if (CGRectIsNull(cut) || CGRectIsEmpty(cut)) return nullptr;
    const QRect pixels(static_cast<int>(cut.origin.x), static_cast<int>(cut.origin.y), static_cast<int>(cut.size.width),
                       static_cast<int>(cut.size.height));
    return std::make_shared<const CGImage>(src.copy(pixels));
}

void CGImageRelease(CGImageRef& image) { image.reset(); }
