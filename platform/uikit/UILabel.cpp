#include "UILabel.h"

#include "UIViewWidget.h"

#include <QFontMetricsF>
#include <QLabel>

namespace {
QLabel* labelOf(QWidget* w) { return static_cast<QLabel*>(w); }

Qt::Alignment qtAlignment(NSTextAlignment a) {
    switch (a) {
        case NSTextAlignmentCenter:
            return Qt::AlignHCenter;
        case NSTextAlignmentRight:
            return Qt::AlignRight;
        case NSTextAlignmentJustified:
            return Qt::AlignJustify;
        default:
            return Qt::AlignLeft;
    }
}
}  // namespace

UILabel::UILabel(CGRect frame) : UIView(new UIViewWidget<QLabel>(), frame) {
    font_ = UIFont::systemFontOfSize(17);
    textColor_ = UIColor::blackColor();
    labelOf(widget())->setTextFormat(Qt::PlainText);
    // Inside a button Qt would otherwise draw the text in the button's text colour.
    labelOf(widget())->setForegroundRole(QPalette::WindowText);
    setUserInteractionEnabled(false);
    refresh();
}

void UILabel::setText(const Ref<NSString>& text) {
    text_ = text;
    refresh();
}

void UILabel::setFont(const Ref<UIFont>& font) {
    font_ = font ? font : UIFont::systemFontOfSize(17);
    refresh();
}

void UILabel::setTextColor(const Ref<UIColor>& color) {
    textColor_ = color ? color : UIColor::blackColor();
    refresh();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    refresh();
}

void UILabel::setNumberOfLines(NSInteger lines) {
    numberOfLines_ = lines;
    refresh();
}

void UILabel::refresh() {
    QLabel* label = labelOf(widget());
    if (!label) return;
    label->setText(text_ ? text_->qString() : QString());
    label->setFont(font_->qFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, textColor_->qColor());
    label->setPalette(palette);
    label->setAlignment(qtAlignment(alignment_) | Qt::AlignVCenter);
    label->setWordWrap(numberOfLines_ != 1);
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    const QFontMetricsF metrics(font_->qFont());
    const QString text = text_ ? text_->qString() : QString();
    if (text.isEmpty()) return CGSizeZero;
    if (numberOfLines_ == 1) return CGSizeMake(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
    const qreal width = size.width > 0 ? size.width : 10000;
    const QRectF r = metrics.boundingRect(QRectF(0, 0, width, 100000), Qt::TextWordWrap, text);
    return CGSizeMake(std::ceil(r.width()), std::ceil(r.height()));
}

void UILabel::takeInterfaceFileProperties() {
    UIView::takeInterfaceFileProperties();
    QLabel* label = labelOf(widget());
    const QString text = label->text();
    text_ = text.isEmpty() ? nullptr : NSStr(text);
    if (label->testAttribute(Qt::WA_SetFont)) {
        const QFont f = label->font();
        const qreal size = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
        font_ = f.bold() ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size);
    }
    const QVariant color = label->property("textColor");
    if (color.isValid() && color.value<QColor>().isValid()) {
        const QColor c = color.value<QColor>();
        textColor_ = UIColor::colorWithQColor(c);
    }
    const Qt::Alignment a = label->alignment();
    alignment_ = a & Qt::AlignHCenter ? NSTextAlignmentCenter
                 : a & Qt::AlignRight ? NSTextAlignmentRight
                                      : NSTextAlignmentLeft;
    if (label->wordWrap()) numberOfLines_ = 0;
    const QVariant lines = label->property("numberOfLines");
    if (lines.isValid()) numberOfLines_ = lines.toLongLong();
    refresh();
}
