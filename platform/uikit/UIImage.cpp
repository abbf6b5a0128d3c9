#include "UIImage.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QThreadPool>
#include <QTransform>

#include <future>
#include <memory>

namespace {

// A reader that goes straight to Qt's own PNG decoder: left to find a decoder by itself, a
// reader first loads and asks every image plugin (SVG, GIF, ICO, JPEG and their libraries),
// which costs the first image of a start several milliseconds.
void readAsPNG(QImageReader& reader) {
    reader.setFormat(QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
}

QImage loadImageFile(const QString& path) {
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QImageReader png(&file);
        readAsPNG(png);
        QImage image = png.read();
        if (!image.isNull()) return image;
    }
    // Anything else, and a file whose name says PNG but whose bytes do not.
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
}

// "name@2x.png" -> 2; anything else 1.
CGFloat scaleFromFileName(const QString& base) {
    if (base.endsWith(QLatin1String("@2x"))) return 2;
    if (base.endsWith(QLatin1String("@3x"))) return 3;
    return 1;
}

// The pixels of the package's PNG file at path, decoded on a thread of the pool: decoding is
// most of the time an image by name takes, and the screen that asks for one goes on laying
// itself out meanwhile, waiting only where it first looks at the pixels. The header is read
// here, so that a file that is no PNG is passed over as before. nullptr for such a file.
CGImageRef decodingPNGFile(const QString& path) {
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return nullptr;
        QImageReader header(&file);
        readAsPNG(header);
        if (!header.canRead() || !header.size().isValid()) return nullptr;
    }
    auto decoded = std::make_shared<std::promise<QImage>>();
    auto bitmap = std::make_shared<const ::CGImage>(decoded->get_future());
    QThreadPool::globalInstance()->start([path, decoded] { decoded->set_value(loadImageFile(path)); });
    return bitmap;
}

Ref<UIImage> findNamedImage(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1String(".."))) return nullptr;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    const bool hasImageExt = ext == QLatin1String("png") || ext == QLatin1String("jpg") ||
                             ext == QLatin1String("jpeg") || ext == QLatin1String("gif");
    QStringList candidates;
    if (hasImageExt) {
        const QString stem = name.left(dot), suffix = name.mid(dot);
        candidates << name << stem + QStringLiteral("@2x") + suffix << stem + QStringLiteral("@3x") + suffix;
    } else {
        candidates << name + QStringLiteral(".png") << name + QStringLiteral("@2x.png")
                   << name + QStringLiteral("@3x.png") << name + QStringLiteral(".jpg");
    }
    for (const QString& folder : {QStringLiteral(":/images/"), QStringLiteral(":/")}) {
        for (const QString& file : candidates) {
            const QString path = folder + file;
            if (!QFile::exists(path)) continue;
            const QString base = file.left(file.lastIndexOf(QLatin1Char('.')));
            if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
                if (CGImageRef bitmap = decodingPNGFile(path))
                    return std::make_shared<UIImage>(std::move(bitmap), scaleFromFileName(base), UIImageOrientationUp);
            }
            QImage pixels = loadImageFile(path);
            if (pixels.isNull()) continue;
            return UIImage::imageWithCGImage(std::make_shared<const ::CGImage>(std::move(pixels)),
                                             scaleFromFileName(base), UIImageOrientationUp);
        }
    }
    return nullptr;
}

}  // namespace

UIImage::UIImage(CGImageRef bitmap, CGFloat scale, UIImageOrientation orientation)
    : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1), orientation_(orientation) {}

Ref<UIImage> UIImage::imageNamed(const Ref<NSString>& name) {
    if (!name) return nullptr;
    static QHash<QString, Ref<UIImage>> cache;
    const QString key = name->qString();
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    Ref<UIImage> image = findNamedImage(key);
    if (image) cache.insert(key, image);
    return image;
}

void UIImage::loadImageFormatList() {
    // Even a PNG reader looks the plugins up first (without loading them): asked about no image
    // at all, it does only that.
    QBuffer nothing;
    QImageReader reader(&nothing);
    readAsPNG(reader);
    reader.canRead();
}

Ref<UIImage> UIImage::imageWithCGImage(const CGImageRef& bitmap) {
    return imageWithCGImage(bitmap, 1, UIImageOrientationUp);
}

Ref<UIImage> UIImage::imageWithCGImage(const CGImageRef& bitmap, CGFloat scale, UIImageOrientation orientation) {
    if (!bitmap || bitmap->qImage().isNull()) return nullptr;
    return std::make_shared<UIImage>(bitmap, scale, orientation);
}

Ref<UIImage> UIImage::imageWithContentsOfFile(const Ref<NSString>& path) {
    if (!path) return nullptr;
    QImage pixels = loadImageFile(path->qString());
    if (pixels.isNull()) return nullptr;
    const QString file = path->qString().section(QLatin1Char('/'), -1);
    const QString base = file.left(file.lastIndexOf(QLatin1Char('.')));
    return imageWithCGImage(std::make_shared<const ::CGImage>(std::move(pixels)), scaleFromFileName(base),
                            UIImageOrientationUp);
}

Ref<UIImage> UIImage::imageWithData(const Ref<NSData>& data) {
    if (!data) return nullptr;
    QImage pixels = QImage::fromData(data->bytes());
    if (pixels.isNull()) return nullptr;
    return imageWithCGImage(std::make_shared<const ::CGImage>(std::move(pixels)));
}

CGSize UIImage::size() const {
    const QImage& px = bitmap_->qImage();
    CGSize s{px.width() / scale_, px.height() / scale_};
    switch (orientation_) {
        case UIImageOrientationLeft:
        case UIImageOrientationRight:
        case UIImageOrientationLeftMirrored:
        case UIImageOrientationRightMirrored:
            std::swap(s.width, s.height);
            break;
        default:
            break;
    }
    return s;
}

QImage UIImage::uprightImage() const {
    const QImage& px = bitmap_->qImage();
    QTransform t;
    bool mirror = false;
    switch (orientation_) {
        case UIImageOrientationUp:
            return px;
        case UIImageOrientationDown:
            t.rotate(180);
            break;
        case UIImageOrientationLeft:
            t.rotate(-90);
            break;
        case UIImageOrientationRight:
            t.rotate(90);
            break;
        case UIImageOrientationUpMirrored:
            mirror = true;
            break;
        case UIImageOrientationDownMirrored:
            t.rotate(180);
            mirror = true;
            break;
        case UIImageOrientationLeftMirrored:
            t.rotate(-90);
            mirror = true;
            break;
        case UIImageOrientationRightMirrored:
            t.rotate(90);
            mirror = true;
            break;
    }
    QImage out = mirror ? px.mirrored(true, false) : px;
    return out.transformed(t);
}

QString UIImage::description() const {
    const CGSize s = size();
    return QStringLiteral("<UIImage: %1, {%2, %3}>")
        .arg(QString::number(reinterpret_cast<quintptr>(this), 16))
        .arg(s.width)
        .arg(s.height);
}

namespace {
Ref<NSData> encode(const Ref<UIImage>& image, const char* format, int quality) {
    if (!image) return nullptr;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image->uprightImage().save(&buffer, format, quality)) return nullptr;
    return NSData::dataWithBytes(std::move(bytes));
}
}  // namespace

Ref<NSData> UIImagePNGRepresentation(const Ref<UIImage>& image) { return encode(image, "PNG", -1); }

Ref<NSData> UIImageJPEGRepresentation(const Ref<UIImage>& image, CGFloat compressionQuality) {
    const int quality = static_cast<int>(std::lround(std::clamp(compressionQuality, 0.0, 1.0) * 100));
    return encode(image, "JPEG", quality);
}
