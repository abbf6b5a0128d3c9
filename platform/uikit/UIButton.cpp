/*
 * UIButton keeps one map per attribute (titles, title colours, images, background images), keyed
 * by control state, and each setter writes its map and calls refresh. refresh pushes the current
 * state's title and colour into titleLabel, lays the label out at once and asks for a redraw. The
 * QPushButton behind the button paints only the two images; the title is a separate UILabel placed
 * to the right of the image. The push button's pressed, released and clicked signals drive the
 * highlight and the touch-down and touch-up-inside events. takeInterfaceFileProperties moves an
 * interface file's text, font and properties into the normal-state entries.
 */
#include "UIButton.h"

#include "UIImageView.h"
#include "UIViewWidget.h"

#include <QPainter>
#include <QPushButton>

class UIButtonWidget : public UIViewWidget<QPushButton> {
protected:
    // The background is stretched over the whole widget. The image keeps its own size and is
    // centred, unless there is a non-empty title; then it is pinned to x = 4. With a 20-wide image
    // it covers x 4..24, and layoutSubviews starts the label at x 28.
    void paintContent(QPaintEvent*) override {
        // Draws nothing when the widget's view is not a UIButton.
        auto* button = dynamic_cast<UIButton*>(uiView);
        if (!button) return;
        QPainter painter(this);
        UIImageView::drawImage(painter, button->currentBackgroundImage(), QRectF(rect()), UIViewContentModeScaleToFill);
        if (auto image = button->currentImage()) {
            const bool hasTitle = button->currentTitle() && !button->currentTitle()->qString().isEmpty();
            QRectF r(QPointF(0, 0), QSizeF(image->size().width, image->size().height));
            r.moveCenter(QRectF(rect()).center());
            if (hasTitle) r.moveLeft(4);
            UIImageView::drawImage(painter, image, r, UIViewContentModeScaleToFill);
        }
    }
};

UIButton::UIButton(CGRect frame) : UIControl(new UIButtonWidget(), frame) { build(); }

// build ran refresh while type_ was still custom, so refresh runs again for the system type's
// tint-based title colours to take effect.
Ref<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto b = std::make_shared<UIButton>();
    b->type_ = type;
    b->refresh();
    return b;
}

void UIButton::build() {
    auto* button = static_cast<QPushButton*>(widget());
    // Flat and without focus, so the push button draws no raised frame of its own and a tap does
    // not take keyboard focus.
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    // The label's widget joins the button's now; it becomes a subview once the button has an owner.
    titleLabel_->widget()->setParent(widget());
    // A child widget added after its parent is already shown stays hidden until it is shown
    // explicitly.
    titleLabel_->widget()->show();
    // The highlight is set before touch-down is sent, so handlers see the highlighted state and
    // its title colour.
    QObject::connect(button, &QPushButton::pressed, button, [this] {
        setHighlighted(true);
        sendActionsForControlEvents(UIControlEventTouchDown);
    });
    QObject::connect(button, &QPushButton::released, button, [this] { setHighlighted(false); });
    // Qt emits clicked after released, so the highlight is already cleared when touch-up-inside is
    // sent.
    QObject::connect(button, &QPushButton::clicked, button, [this] {
        if (isEnabled()) sendActionsForControlEvents(UIControlEventTouchUpInside);
    });
    // Inside the constructor weak_from_this has expired, so this refresh updates the label's text
    // and colour but does not add it as a subview yet.
    refresh();
}

void UIButton::setTitle(const Ref<NSString>& title, UIControlState state) {
    titles_[state] = title;
    refresh();
}
// lookup tries the exact state, then disabled, highlighted and selected in that order if they are
// in the mask, then normal. A disabled-and-highlighted button with only a disabled title shows
// that title.
Ref<NSString> UIButton::titleForState(UIControlState state) const { return lookup(titles_, state); }

void UIButton::setTitleColor(const Ref<UIColor>& color, UIControlState state) {
    titleColors_[state] = color;
    refresh();
}

// A colour set for the state, or found by fallback, wins. After that, a custom button uses white,
// and a system button uses grey when disabled, its tint at 0.2 alpha when highlighted, and
// otherwise the plain tint.
Ref<UIColor> UIButton::titleColorForState(UIControlState state) const {
    if (auto c = lookup(titleColors_, state)) return c;
    if (type_ == UIButtonTypeCustom) return UIColor::whiteColor();
    // A system button takes its tint; highlighted it fades, disabled it turns grey.
    if (state & UIControlStateDisabled) return UIColor::colorWithWhite(0.56, 1);
    if (state & UIControlStateHighlighted) return tintColor()->colorWithAlphaComponent(0.2);
    return tintColor();
}

void UIButton::setImage(const Ref<UIImage>& image, UIControlState state) {
    images_[state] = image;
    refresh();
}
Ref<UIImage> UIButton::imageForState(UIControlState state) const { return lookup(images_, state); }

void UIButton::setBackgroundImage(const Ref<UIImage>& image, UIControlState state) {
    backgroundImages_[state] = image;
    refresh();
}
Ref<UIImage> UIButton::backgroundImageForState(UIControlState state) const { return lookup(backgroundImages_, state); }

// Does nothing until build has made the label. The label becomes a subview only once a shared_ptr
// owns the button. Layout runs here directly rather than waiting for the next pass.
void UIButton::refresh() {
    if (!titleLabel_) return;
    if (titleLabel_->superview().get() != this && !weak_from_this().expired()) addSubview(titleLabel_);
    titleLabel_->setText(currentTitle());
    titleLabel_->setTextColor(currentTitleColor());
    setNeedsLayout();
    layoutSubviews();
    setNeedsDisplay();
}

void UIButton::layoutSubviews() {
    if (!titleLabel_) return;
    if (titleLabel_->superview().get() != this) addSubview(titleLabel_);
    CGRect r = bounds();
    r.origin = CGPointZero;
    // Only the title's presence is tested here, not whether it is empty. With bounds 100 wide and
    // a 20-wide image, the label gets x 28 and width 72, and the width is never allowed below 0.
    if (auto image = currentImage(); image && currentTitle()) {
        const CGFloat shift = image->size().width + 8;
        r.origin.x += shift;
        r.size.width = std::max(0.0, r.size.width - shift);
    }
    titleLabel_->setFrame(r);
}

// Adds 12 points of padding on each axis and keeps the height at least 30. A 50x18 label with a
// 20x20 image gives 82 by max(32, 30), which is 82x32.
CGSize UIButton::sizeThatFits(CGSize size) const {
    CGSize s = titleLabel_ ? titleLabel_->sizeThatFits(size) : CGSizeZero;
    if (auto image = currentImage()) {
        s.width += image->size().width;
        s.height = std::max(s.height, image->size().height);
    }
    return CGSizeMake(s.width + 12, std::max(s.height + 12, 30.0));
}

void UIButton::takeInterfaceFileProperties() {
    UIControl::takeInterfaceFileProperties();
    auto* button = static_cast<QPushButton*>(widget());
    // Without a buttonType property, a button from an interface file is a system button, not
    // custom.
    type_ = button->property("buttonType").isValid()
                ? static_cast<UIButtonType>(button->property("buttonType").toLongLong())
                : UIButtonTypeSystem;
    if (!button->text().isEmpty()) titles_[UIControlStateNormal] = NSStr(button->text());
    // The widget's own text is cleared so that QPushButton does not draw it under the label.
    button->setText(QString());
    // The font is taken only when it was set explicitly on the widget. Pixel size is preferred
    // over point size, and of the font's style only bold is kept.
    if (button->testAttribute(Qt::WA_SetFont)) {
        const QFont f = button->font();
        const qreal size = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
        titleLabel_->setFont(f.bold() ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size));
    }
    const QVariant color = button->property("titleColor");
    if (color.isValid() && color.value<QColor>().isValid()) {
        const QColor c = color.value<QColor>();
        titleColors_[UIControlStateNormal] = UIColor::colorWithQColor(c);
    }
    const QVariant bg = button->property("backgroundImage");
    if (bg.isValid()) backgroundImages_[UIControlStateNormal] = UIImage::imageNamed(NSStr(bg.toString()));
    const QVariant image = button->property("image");
    if (image.isValid()) images_[UIControlStateNormal] = UIImage::imageNamed(NSStr(image.toString()));
    refresh();
}
