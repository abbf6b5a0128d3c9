#include "UIBarButtonItem.h"

#include "UIApplication.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIView.h"

#include <QPainter>
#include <QPainterPath>

UIBarButtonItem::UIBarButtonItem(const Ref<NSString>& title, UIBarButtonItemStyle style, const id& target,
                                 const SEL& action)
    : title_(title), style_(style), target_(target), action_(action) {}

UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem systemItem, const id& target, const SEL& action)
    : style_(UIBarButtonItemStylePlain), systemItem_(systemItem), target_(target), action_(action) {
    if (systemItem == UIBarButtonSystemItemDone) style_ = UIBarButtonItemStyleDone;
}

UIBarButtonItem::UIBarButtonItem(const Ref<UIView>& customView) : customView_(customView) {}

void UIBarButtonItem::setTitle(const Ref<NSString>& title) {
    title_ = title;
    changed();
}
void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
    style_ = style;
    changed();
}
void UIBarButtonItem::setTintColor(const Ref<UIColor>& color) {
    tintColor_ = color;
    changed();
}
void UIBarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

QString UIBarButtonItem::displayTitle() const {
    if (systemItem_ < 0) return title_ ? title_->qString() : QString();
    // The words of the platform's Chinese (Simplified) system items.
    switch (systemItem_) {
        case UIBarButtonSystemItemDone:
            return QStringLiteral("完成");
        case UIBarButtonSystemItemCancel:
            return QStringLiteral("取消");
        case UIBarButtonSystemItemEdit:
            return QStringLiteral("编辑");
        case UIBarButtonSystemItemSave:
            return QStringLiteral("存储");
        case UIBarButtonSystemItemUndo:
            return QStringLiteral("撤销");
        case UIBarButtonSystemItemRedo:
            return QStringLiteral("重做");
        default:
            return QString();
    }
}

Ref<UIImage> UIBarButtonItem::glyphImage(const Ref<UIColor>& color) const {
    if (systemItem_ < 0 || !displayTitle().isEmpty()) return nullptr;
    if (systemItem_ == UIBarButtonSystemItemFlexibleSpace || systemItem_ == UIBarButtonSystemItemFixedSpace)
        return nullptr;
    // Glyphs are drawn at twice the point size and shown at scale 2, so they stay sharp.
    constexpr int kSize = 44;
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = color ? color->qColor() : QColor(0, 122, 255);
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (systemItem_) {
        case UIBarButtonSystemItemTrash: {
            p.drawLine(QPointF(9, 11), QPointF(35, 11));                                                    // lid
            p.drawPolyline(QPolygonF({QPointF(17, 11), QPointF(18, 6), QPointF(26, 6), QPointF(27, 11)}));  // handle
            QPainterPath can;
            can.moveTo(12, 14);
            can.lineTo(14, 39);
            can.lineTo(30, 39);
            can.lineTo(32, 14);
            p.drawPath(can);
            for (qreal x : {18.0, 22.0, 26.0}) p.drawLine(QPointF(x, 18), QPointF(x, 34));
            break;
        }
        case UIBarButtonSystemItemAdd:
            p.drawLine(QPointF(22, 8), QPointF(22, 36));
            p.drawLine(QPointF(8, 22), QPointF(36, 22));
            break;
        case UIBarButtonSystemItemRefresh:
            p.drawArc(QRectF(9, 9, 26, 26), 60 * 16, 300 * 16);
            p.drawPolyline(QPolygonF({QPointF(26, 4), QPointF(33, 10), QPointF(25, 14)}));
            break;
        case UIBarButtonSystemItemStop:
            p.drawLine(QPointF(10, 10), QPointF(34, 34));
            p.drawLine(QPointF(34, 10), QPointF(10, 34));
            break;
        case UIBarButtonSystemItemSearch:
            p.drawEllipse(QRectF(8, 8, 20, 20));
            p.drawLine(QPointF(26, 26), QPointF(36, 36));
            break;
        case UIBarButtonSystemItemAction:
            p.drawPolyline(QPolygonF({QPointF(16, 16), QPointF(10, 16), QPointF(10, 38), QPointF(34, 38),
                                      QPointF(34, 16), QPointF(28, 16)}));
            p.drawLine(QPointF(22, 4), QPointF(22, 26));
            p.drawPolyline(QPolygonF({QPointF(16, 10), QPointF(22, 4), QPointF(28, 10)}));
            break;
        default: {
            // A kind without a glyph of its own here shows a labelled circle rather than nothing.
            p.drawEllipse(QRectF(8, 8, 28, 28));
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
            p.drawText(QRectF(8, 8, 28, 28), Qt::AlignCenter, QString::number(systemItem_));
            break;
        }
    }
    p.end();
    return UIImage::imageWithCGImage(std::make_shared<const CGImage>(std::move(image)), 2, UIImageOrientationUp);
}

void UIBarButtonItem::sendAction() {
    if (!enabled_ || action_.isEmpty()) return;
    UIApplication::sharedApplication()->sendAction(action_, target_.lock(), shared_from_this());
}

void UIBarButtonItem::outletsAndActions(UIOutletActionTable& table) {
    UIResponder::outletsAndActions(table);
    // The bar's button for this item sends this when tapped.
    table.action(QStringLiteral("sendAction"), [this] { sendAction(); });
}
