#include "MyCustomImage.h"

namespace MyCustomImage {

Ref<UIImage> sizeImage(const Ref<UIImage>& self, CGSize size) {
    if (!self) return nullptr;
    const CGSize imageSize = self->size();
    const CGFloat W = imageSize.width, H = imageSize.height;
    // Both ratios go through single precision, as the platform's float arithmetic does.
    const float r = static_cast<float>(size.width / size.height);
    const float R = static_cast<float>(W / H);
    CGFloat cw = 0, ch = 0;
    if (r <= R) {
        cw = static_cast<CGFloat>(r) * H;
        ch = H;
    } else {
        cw = W;
        ch = W / static_cast<CGFloat>(r);
    }
    const CGRect rect = CGRectMake((W - cw) * 0.5, (H - ch) * 0.5, cw, ch);
    CGImageRef cut = CGImageCreateWithImageInRect(self->CGImage(), rect);
    if (!cut) return nullptr;
    Ref<UIImage> result = UIImage::imageWithCGImage(cut);
    CGImageRelease(cut);
    return result;
}

Ref<UIImage> imageWithColor(const Ref<UIColor>& color) {
    const CGRect rect = CGRectMake(0, 0, 1, 1);
    UIGraphicsBeginImageContext(rect.size);
    CGContextRef context = UIGraphicsGetCurrentContext();
    CGContextSetFillColorWithColor(context, color ? color->CGColor() : nullptr);
    CGContextFillRect(context, rect);
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace MyCustomImage
