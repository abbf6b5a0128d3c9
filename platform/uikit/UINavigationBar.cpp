#include "UINavigationBar.h"

#include "NSAttributedString.h"
#include "UIButton.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIViewWidget.h"

#include <QPainter>

namespace {
class BarWidget : public UIViewWidget<QWidget> {
protected:
    void paintContent(QPaintEvent*) override {
        auto* bar = dynamic_cast<UINavigationBar*>(uiView);
        if (!bar) return;
        QPainter p(this);
        bar->paintBarBackground(p, QRectF(rect()));
        // The hairline under the bar.
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0, 0, 0, 77));
    }
};

constexpr CGFloat kSideMargin = 8;

Ref<UIImage> chevron(const Ref<UIColor>& color) {
    QImage image(26, 42, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(color->qColor(), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(20, 5), QPointF(5, 21), QPointF(20, 37)}));
    p.end();
    return UIImage::imageWithCGImage(std::make_shared<const CGImage>(std::move(image)), 2, UIImageOrientationUp);
}
}  // namespace

UINavigationBar::UINavigationBar(CGRect frame) : UIView(new BarWidget(), frame) {
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
}

void UINavigationBar::setBackgroundImage(const Ref<UIImage>& image, UIBarMetrics metrics) {
    backgrounds_[metrics] = image;
    setNeedsDisplay();
    if (backdropChanged_) backdropChanged_();
}

Ref<UIImage> UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics metrics) const {
    const auto it = backgrounds_.find(metrics);
    return it == backgrounds_.end() ? nullptr : it->second;
}

void UINavigationBar::setTitleTextAttributes(const Ref<NSDictionary>& attributes) {
    titleTextAttributes_ = attributes;
    rebuild();
}

void UINavigationBar::setBarStyle(UIBarStyle style) {
    barStyle_ = style;
    setNeedsDisplay();
    rebuild();
    if (backdropChanged_) backdropChanged_();
}

void UINavigationBar::setBarTintColor(const Ref<UIColor>& color) {
    barTintColor_ = color;
    setNeedsDisplay();
    if (backdropChanged_) backdropChanged_();
}

void UINavigationBar::paintBarBackground(QPainter& painter, const QRectF& rect) const {
    if (auto image = backgroundImageForBarMetrics(UIBarMetricsDefault)) {
        UIImageView::drawImage(painter, image, rect, UIViewContentModeScaleToFill);
        return;
    }
    QColor fill = barStyle_ == UIBarStyleBlack ? QColor(20, 20, 20) : QColor(247, 247, 247);
    if (barTintColor_) fill = barTintColor_->qColor();
    painter.fillRect(rect, fill);
}

void UINavigationBar::setItems(const std::vector<Ref<UINavigationItem>>& items, bool) {
    for (const auto& old : items_)
        if (old) old->setChangeHandler({});
    items_ = items;
    for (const auto& item : items_) watch(item);
    rebuild();
}

void UINavigationBar::watch(const Ref<UINavigationItem>& item) {
    if (!item) return;
    std::weak_ptr<NSObject> weak = weak_from_this();
    item->setChangeHandler([weak] {
        if (auto bar = std::static_pointer_cast<UINavigationBar>(weak.lock())) bar->rebuild();
    });
}

QString UINavigationBar::backButtonTitle() const {
    const auto back = backItem();
    if (!back) return {};
    if (auto item = back->backBarButtonItem()) return item->displayTitle();
    if (auto title = back->title(); title && !title->qString().isEmpty()) return title->qString();
    return QStringLiteral("返回");
}

bool UINavigationBar::isBackButtonShown() const {
    const auto top = topItem();
    return backItem() && top && !top->hidesBackButton() && !top->leftBarButtonItem();
}

void UINavigationBar::tintColorDidChange() { rebuild(); }

void UINavigationBar::outletsAndActions(UIOutletActionTable& table) {
    UIView::outletsAndActions(table);
    table.action(QStringLiteral("goBack"), [this] {
        if (backAction_) backAction_();
    });
}

Ref<UIButton> UINavigationBar::makeItemButton(const Ref<UIBarButtonItem>& item) {
    auto button = std::make_shared<UIButton>();
    const Ref<UIColor> tint = item->tintColor() ? item->tintColor() : tintColor();
    const QString title = item->displayTitle();
    if (!title.isEmpty()) {
        button->setTitle(NSStr(title), UIControlStateNormal);
        button->titleLabel()->setFont(item->style() == UIBarButtonItemStyleDone ? UIFont::boldSystemFontOfSize(17)
                                                                                : UIFont::systemFontOfSize(17));
    } else {
        button->setImage(item->glyphImage(tint), UIControlStateNormal);
    }
    button->setTitleColor(tint, UIControlStateNormal);
    button->setTitleColor(tint->colorWithAlphaComponent(0.2), UIControlStateHighlighted);
    button->setTitleColor(UIColor::colorWithWhite(0.56, 1), UIControlStateDisabled);
    button->setEnabled(item->isEnabled());
    button->addTarget(item, QStringLiteral("sendAction"), UIControlEventTouchUpInside);
    std::weak_ptr<NSObject> weak = weak_from_this();
    item->setChangeHandler([weak] {
        if (auto bar = std::static_pointer_cast<UINavigationBar>(weak.lock())) bar->rebuild();
    });
    return button;
}

void UINavigationBar::rebuild() {
    if (weak_from_this().expired()) return;
    for (const Ref<UIView>& v :
         std::vector<Ref<UIView>>{backButton_, leftButton_, rightButton_, leftCustom_, rightCustom_})
        if (v) v->removeFromSuperview();
    backButton_.reset();
    leftButton_.reset();
    rightButton_.reset();
    leftCustom_.reset();
    rightCustom_.reset();
    if (titleView_) titleView_->removeFromSuperview();
    titleView_.reset();
    titleLabel_->removeFromSuperview();

    const auto top = topItem();
    if (!top) return;
    const Ref<UIColor> tint = tintColor();

    if (auto left = top->leftBarButtonItem()) {
        if (left->customView())
            leftCustom_ = left->customView();
        else
            leftButton_ = makeItemButton(left);
    } else if (isBackButtonShown()) {
        backButton_ = std::make_shared<UIButton>();
        backButton_->setTitle(NSStr(backButtonTitle()), UIControlStateNormal);
        backButton_->setImage(chevron(tint), UIControlStateNormal);
        backButton_->titleLabel()->setFont(UIFont::systemFontOfSize(17));
        backButton_->setTitleColor(tint, UIControlStateNormal);
        backButton_->setTitleColor(tint->colorWithAlphaComponent(0.2), UIControlStateHighlighted);
        backButton_->addTarget(self(), QStringLiteral("goBack"), UIControlEventTouchUpInside);
    }
    if (auto right = top->rightBarButtonItem()) {
        if (right->customView())
            rightCustom_ = right->customView();
        else
            rightButton_ = makeItemButton(right);
    }

    if (top->titleView()) {
        titleView_ = top->titleView();
        addSubview(titleView_);
    } else {
        Ref<UIColor> color = barStyle_ == UIBarStyleBlack ? UIColor::whiteColor() : UIColor::blackColor();
        Ref<UIFont> font = UIFont::boldSystemFontOfSize(17);
        if (titleTextAttributes_) {
            if (auto c = as<UIColor>(titleTextAttributes_->objectForKey(
                    std::static_pointer_cast<NSObject>(NSForegroundColorAttributeName))))
                color = c;
            if (auto f = as<UIFont>(
                    titleTextAttributes_->objectForKey(std::static_pointer_cast<NSObject>(NSFontAttributeName))))
                font = f;
        }
        titleLabel_->setText(top->title());
        titleLabel_->setTextColor(color);
        titleLabel_->setFont(font);
        addSubview(titleLabel_);
    }
    for (const Ref<UIView>& v :
         std::vector<Ref<UIView>>{backButton_, leftButton_, rightButton_, leftCustom_, rightCustom_})
        if (v) addSubview(v);
    layoutSubviews();
}

void UINavigationBar::layoutSubviews() {
    const CGFloat w = bounds().size.width, h = bounds().size.height;
    CGFloat leftEdge = kSideMargin, rightEdge = w - kSideMargin;
    const auto place = [&](const Ref<UIView>& v, bool left) {
        if (!v) return;
        CGSize s = v->sizeThatFits(CGSizeMake(w / 3, h));
        if (std::dynamic_pointer_cast<UIButton>(v)) s.height = h;
        s.width = std::min(s.width, w / 3);
        const CGFloat x = left ? leftEdge : rightEdge - s.width;
        v->setFrame(CGRectMake(x, (h - s.height) / 2, s.width, s.height));
        if (left)
            leftEdge = x + s.width + kSideMargin;
        else
            rightEdge = x - kSideMargin;
    };
    place(backButton_, true);
    place(leftButton_, true);
    place(leftCustom_, true);
    place(rightButton_, false);
    place(rightCustom_, false);
    if (titleView_) {
        const CGSize s = titleView_->bounds().size;
        titleView_->setFrame(CGRectMake((w - s.width) / 2, (h - s.height) / 2, s.width, s.height));
    } else {
        // The title is centred on the bar when it fits there, else moved as little as the side
        // buttons need, else cut (the label's tail truncation) to the room between them.
        const CGFloat room = std::max(0.0, rightEdge - leftEdge);
        const CGFloat tw = std::min(titleLabel_->sizeThatFits(CGSizeMake(room, h)).width, room);
        const CGFloat x = std::max(leftEdge, std::min((w - tw) / 2, rightEdge - tw));
        titleLabel_->setFrame(CGRectMake(x, 0, tw, h));
    }
}
