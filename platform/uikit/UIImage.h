#pragma once
// UIImage: a bitmap with a scale (pixels per point) and an orientation. Named images come from
// the package's resources (see imageNamed).

#include "CGGeometry.h"
#include "CGImage.h"
#include "NSData.h"
#include "NSObject.h"
#include "NSString.h"

#include <QImage>
#include <QPixmap>

enum UIImageOrientation : NSInteger {
    UIImageOrientationUp = 0,
    UIImageOrientationDown = 1,
    UIImageOrientationLeft = 2,
    UIImageOrientationRight = 3,
    UIImageOrientationUpMirrored = 4,
    UIImageOrientationDownMirrored = 5,
    UIImageOrientationLeftMirrored = 6,
    UIImageOrientationRightMirrored = 7,
};

class UIImage : public NSObject {
public:
    UIImage(CGImageRef bitmap, CGFloat scale, UIImageOrientation orientation);

    // An image of the package by name: "cell_2", "iconnn.jpg", "Quorvel". Looked up under
    // ":/images/" and then ":/", as name.png, name@2x.png (scale 2), name@3x.png (scale 3) and
    // name.jpg when the name has no extension of its own. Images are cached by name like the
    // platform's, so two calls give the same object. nil when there is no such image.
    static Ref<UIImage> imageNamed(const Ref<NSString>& name);
    static Ref<UIImage> imageWithCGImage(const CGImageRef& bitmap);
    static Ref<UIImage> imageWithCGImage(const CGImageRef& bitmap, CGFloat scale, UIImageOrientation orientation);
    static Ref<UIImage> imageWithContentsOfFile(const Ref<NSString>& path);
    static Ref<UIImage> imageWithData(const Ref<NSData>& data);
    // Has Qt list its image-format plugins now rather than with the first image read: a start
    // calls it while it waits for the font configuration.
    static void loadImageFormatList();

    // In points, orientation applied: pixel size / scale, width and height swapped for the
    // left and right orientations.
    CGSize size() const;
    CGFloat scale() const { return scale_; }
    UIImageOrientation imageOrientation() const { return orientation_; }
    CGImageRef CGImage() const { return bitmap_; }

    // The pixels drawn upright (orientation applied), for drawing code.
    QImage uprightImage() const;

    QString className() const override { return QStringLiteral("UIImage"); }
    QString description() const override;

private:
    CGImageRef bitmap_;
    CGFloat scale_;
    UIImageOrientation orientation_;
};

// PNG bytes of the image as drawn upright; nil for nil.
Ref<NSData> UIImagePNGRepresentation(const Ref<UIImage>& image);
// JPEG bytes, quality from 0 (smallest) to 1 (best); nil for nil.
Ref<NSData> UIImageJPEGRepresentation(const Ref<UIImage>& image, CGFloat compressionQuality);
