#include "UIImageView.h"

#include "UIViewWidget.h"

#include <QLabel>
#include <QPainter>

namespace {
class ImageWidget : public UIViewWidget<QLabel> {
protected:
    void paintContent(QPaintEvent*) override {
        auto* view = dynamic_cast<UIImageView*>(uiView);
        if (!view || !view->image()) return;
        QPainter painter(this);
        UIImageView::drawImage(painter, view->image(), QRectF(rect()), view->contentMode());
    }
};
}  // namespace

UIImageView::UIImageView(CGRect frame) : UIView(new ImageWidget(), frame) { setUserInteractionEnabled(false); }

UIImageView::UIImageView(const Ref<UIImage>& image) : UIImageView(CGRectZero) {
    image_ = image;
    if (image) setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
}

void UIImageView::setImage(const Ref<UIImage>& image) {
    image_ = image;
    setNeedsDisplay();
}

CGSize UIImageView::sizeThatFits(CGSize) const { return image_ ? image_->size() : CGSizeZero; }

void UIImageView::drawImage(QPainter& painter, const Ref<UIImage>& image, const QRectF& rect, UIViewContentMode mode) {
    if (!image) return;
    const QImage pixels = image->uprightImage();
    const CGSize size = image->size();
    if (size.width <= 0 || size.height <= 0 || rect.isEmpty()) return;
    QRectF target = rect;
    switch (mode) {
        case UIViewContentModeScaleToFill:
        case UIViewContentModeRedraw:
            break;
        case UIViewContentModeScaleAspectFit:
        case UIViewContentModeScaleAspectFill: {
            const qreal sx = rect.width() / size.width, sy = rect.height() / size.height;
            const qreal s = mode == UIViewContentModeScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            target.setSize(QSizeF(size.width * s, size.height * s));
            target.moveCenter(rect.center());
            break;
        }
        default: {
            target.setSize(QSizeF(size.width, size.height));
            const qreal left = rect.left(), right = rect.right() - size.width;
            const qreal top = rect.top(), bottom = rect.bottom() - size.height;
            const qreal cx = rect.center().x() - size.width / 2, cy = rect.center().y() - size.height / 2;
            qreal x = cx, y = cy;
            if (mode == UIViewContentModeLeft || mode == UIViewContentModeTopLeft ||
                mode == UIViewContentModeBottomLeft)
                x = left;
            if (mode == UIViewContentModeRight || mode == UIViewContentModeTopRight ||
                mode == UIViewContentModeBottomRight)
                x = right;
            if (mode == UIViewContentModeTop || mode == UIViewContentModeTopLeft || mode == UIViewContentModeTopRight)
                y = top;
            if (mode == UIViewContentModeBottom || mode == UIViewContentModeBottomLeft ||
                mode == UIViewContentModeBottomRight)
                y = bottom;
            target.moveTopLeft(QPointF(x, y));
            break;
        }
    }
    painter.save();
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, pixels);
    painter.restore();
}

void UIImageView::takeInterfaceFileProperties() {
    UIView::takeInterfaceFileProperties();
    auto* label = static_cast<QLabel*>(widget());
    const QPixmap pixmap = label->pixmap();
    if (!pixmap.isNull()) {
        image_ = UIImage::imageWithCGImage(std::make_shared<const CGImage>(pixmap.toImage()));
        label->setPixmap(QPixmap());
    }
    const QVariant name = label->property("image");
    if (name.isValid() && !name.toString().isEmpty()) image_ = UIImage::imageNamed(NSStr(name.toString()));
    const QVariant mode = label->property("contentMode");
    if (mode.isValid())
        setContentMode(static_cast<UIViewContentMode>(mode.toLongLong()));
    else if (label->hasScaledContents())
        setContentMode(UIViewContentModeScaleToFill);
    label->setText(QString());
    setNeedsDisplay();
}
