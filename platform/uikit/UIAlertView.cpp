#include "UIAlertView.h"

#include "NSRunLoop.h"
#include "UIScreen.h"
#include "UIWindow.h"

#include <QWidget>

#include <algorithm>
#include <deque>

namespace {
constexpr CGFloat kBoxWidth = 270;
constexpr CGFloat kButtonHeight = 44;
constexpr CGFloat kPadding = 16;
constexpr CGFloat kFieldHeight = 26;

Ref<UIAlertView>& current() {
    static Ref<UIAlertView> alert;
    return alert;
}
std::deque<Ref<UIAlertView>>& queue() {
    static std::deque<Ref<UIAlertView>> q;
    return q;
}
Ref<UIColor> hairline() { return UIColor::colorWithWhite(0.8, 1); }
}  // namespace

UIAlertView::UIAlertView(const Ref<NSString>& title, const Ref<NSString>& message,
                         const std::shared_ptr<UIAlertViewDelegate>& delegate, const Ref<NSString>& cancelButtonTitle,
                         const std::vector<Ref<NSString>>& otherButtonTitles)
    : UIView(UIScreen::mainScreen()->bounds()), title_(title), message_(message), delegate_(delegate) {
    setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    if (cancelButtonTitle) {
        buttonTitles_.push_back(cancelButtonTitle);
        cancelButtonIndex_ = 0;
    }
    for (const auto& t : otherButtonTitles)
        if (t) buttonTitles_.push_back(t);
    box_ = std::make_shared<UIView>();
    box_->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    box_->layer()->setCornerRadius(7);
    box_->layer()->setMasksToBounds(true);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setNumberOfLines(0);
    messageLabel_ = std::make_shared<UILabel>();
    messageLabel_->setFont(UIFont::systemFontOfSize(13));
    messageLabel_->setTextAlignment(NSTextAlignmentCenter);
    messageLabel_->setNumberOfLines(0);
}

UIAlertView::~UIAlertView() {
    if (widget()) UIWindow::dismissOverlay(widget());
}

void UIAlertView::setTitle(const Ref<NSString>& title) {
    title_ = title;
    setNeedsLayout();
}

void UIAlertView::setMessage(const Ref<NSString>& message) {
    message_ = message;
    setNeedsLayout();
}

NSInteger UIAlertView::addButtonWithTitle(const Ref<NSString>& title) {
    buttonTitles_.push_back(title ? title : NSStr(QString()));
    if (visible_) rebuildButtons();
    return static_cast<NSInteger>(buttonTitles_.size()) - 1;
}

Ref<NSString> UIAlertView::buttonTitleAtIndex(NSInteger index) const {
    if (index < 0 || index >= numberOfButtons()) return nullptr;
    return buttonTitles_[static_cast<std::size_t>(index)];
}

NSInteger UIAlertView::firstOtherButtonIndex() const {
    const NSInteger first = cancelButtonIndex_ == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

void UIAlertView::setAlertViewStyle(UIAlertViewStyle style) {
    style_ = style;
    rebuildFields();
}

Ref<UITextField> UIAlertView::textFieldAtIndex(NSInteger index) const {
    if (index < 0 || index >= static_cast<NSInteger>(fields_.size())) {
        qWarning("UIAlertView: no text field at index %lld for this alert's style", static_cast<long long>(index));
        return nullptr;
    }
    return fields_[static_cast<std::size_t>(index)];
}

void UIAlertView::rebuildFields() {
    for (const auto& f : fields_) f->removeFromSuperview();
    fields_.clear();
    const int count = style_ == UIAlertViewStyleLoginAndPasswordInput ? 2 : (style_ == UIAlertViewStyleDefault ? 0 : 1);
    for (int i = 0; i < count; ++i) {
        auto field = std::make_shared<UITextField>();
        field->setBorderStyle(UITextBorderStyleRoundedRect);
        field->setFont(UIFont::systemFontOfSize(13));
        field->setSecureTextEntry(style_ == UIAlertViewStyleSecureTextInput ||
                                  (style_ == UIAlertViewStyleLoginAndPasswordInput && i == 1));
        fields_.push_back(field);
    }
}

void UIAlertView::rebuildButtons() {
    for (const auto& b : buttons_) b->removeFromSuperview();
    for (const auto& s : separators_) s->removeFromSuperview();
    buttons_.clear();
    separators_.clear();
    const auto self = this->self<UIAlertView>();
    for (NSInteger i = 0; i < numberOfButtons(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonTypeSystem);
        button->setTitle(buttonTitles_[static_cast<std::size_t>(i)], UIControlStateNormal);
        button->titleLabel()->setFont(i == cancelButtonIndex_ ? UIFont::boldSystemFontOfSize(17)
                                                              : UIFont::systemFontOfSize(17));
        button->setTag(i);
        button->addTarget(self, QStringLiteral("buttonTapped:"), UIControlEventTouchUpInside);
        buttons_.push_back(button);
    }
}

Ref<UIButton> UIAlertView::buttonAtIndex(NSInteger index) const {
    for (const auto& b : buttons_)
        if (b->tag() == index) return b;
    return nullptr;
}

void UIAlertView::outletsAndActions(UIOutletActionTable& table) {
    UIView::outletsAndActions(table);
    table.action(QStringLiteral("buttonTapped:"), [this](const id& sender) { buttonTapped(sender); });
    table.action(QStringLiteral("fieldReturned:"), [this] {
        const NSInteger first = firstOtherButtonIndex();
        if (first < 0) return;
        auto d = delegate();
        if (d && !d->alertViewShouldEnableFirstOtherButton(self<UIAlertView>())) return;
        buttonTapped(buttonAtIndex(first));
    });
}

void UIAlertView::buttonTapped(const id& sender) {
    auto button = as<UIButton>(sender);
    if (!button || !visible_ || dismissing_) return;
    const NSInteger index = button->tag();
    const auto self = this->self<UIAlertView>();
    if (auto d = delegate()) d->alertViewClickedButtonAtIndex(self, index);
    dismissWithClickedButtonIndex(index, true);
}

void UIAlertView::show() {
    const auto self = this->self<UIAlertView>();
    if (visible_ || std::find(queue().begin(), queue().end(), self) != queue().end()) return;
    if (current()) {
        queue().push_back(self);
        return;
    }
    present();
}

void UIAlertView::present() {
    const auto self = this->self<UIAlertView>();
    current() = self;
    if (auto d = delegate()) d->willPresentAlertView(self);
    if (!box_->superview()) addSubview(box_);
    titleLabel_->setText(title_);
    messageLabel_->setText(message_);
    box_->addSubview(titleLabel_);
    box_->addSubview(messageLabel_);
    for (const auto& f : fields_) {
        box_->addSubview(f);
        f->addTarget(self, QStringLiteral("fieldReturned:"), UIControlEventEditingDidEndOnExit);
    }
    rebuildButtons();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto line = std::make_shared<UIView>();
        line->setBackgroundColor(hairline());
        separators_.push_back(line);
        box_->addSubview(line);
        box_->addSubview(buttons_[i]);
    }
    if (auto d = delegate(); d && firstOtherButtonIndex() >= 0 && !fields_.empty())
        if (auto b = buttonAtIndex(firstOtherButtonIndex()))
            b->setEnabled(d->alertViewShouldEnableFirstOtherButton(self));
    visible_ = true;
    UIWindow::presentOverlayInKeyWindow(widget());
    pullGeometryFromWidget();
    layoutSubviews();
    if (!fields_.empty()) fields_.front()->becomeFirstResponder();
    if (auto d = delegate()) d->didPresentAlertView(self);
}

void UIAlertView::dismissWithClickedButtonIndex(NSInteger buttonIndex, bool) {
    const auto self = this->self<UIAlertView>();
    if (!visible_) {
        auto& q = queue();
        q.erase(std::remove(q.begin(), q.end(), self), q.end());
        return;
    }
    if (dismissing_) return;
    dismissing_ = true;
    if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(self, buttonIndex);
    for (const auto& f : fields_)
        if (f->isFirstResponder()) f->resignFirstResponder();
    UIWindow::dismissOverlay(widget());
    visible_ = false;
    // The delegate hears of the dismissal once the alert has left the screen, at the next turn;
    // the next queued alert comes up after that.
    dispatch_async_main([self, buttonIndex] {
        self->dismissing_ = false;
        if (current() == self) current().reset();
        if (auto d = self->delegate()) d->alertViewDidDismissWithButtonIndex(self, buttonIndex);
        if (!current() && !queue().empty()) {
            auto next = queue().front();
            queue().pop_front();
            next->present();
        }
    });
}

Ref<UIAlertView> UIAlertView::visibleAlert() { return current() && current()->visible_ ? current() : nullptr; }

std::size_t UIAlertView::queuedAlertCount() { return queue().size(); }

bool UIAlertView::isAnyAlertPending() { return current() || !queue().empty(); }

void UIAlertView::layoutSubviews() {
    const CGRect b = bounds();
    const CGFloat inner = kBoxWidth - 2 * kPadding;
    CGFloat y = kPadding + 4;
    const bool hasTitle = title_ && !title_->qString().isEmpty();
    const bool hasMessage = message_ && !message_->qString().isEmpty();
    titleLabel_->setHidden(!hasTitle);
    messageLabel_->setHidden(!hasMessage);
    if (hasTitle) {
        const CGSize s = titleLabel_->sizeThatFits(CGSizeMake(inner, 0));
        titleLabel_->setFrame(CGRectMake(kPadding, y, inner, s.height));
        y += s.height + 4;
    }
    if (hasMessage) {
        const CGSize s = messageLabel_->sizeThatFits(CGSizeMake(inner, 0));
        messageLabel_->setFrame(CGRectMake(kPadding, y, inner, s.height));
        y += s.height + 4;
    }
    for (const auto& f : fields_) {
        y += 8;
        f->setFrame(CGRectMake(kPadding, y, inner, kFieldHeight));
        y += kFieldHeight;
    }
    y += kPadding;
    // Two buttons side by side (cancel on the left); otherwise one under the other, cancel last.
    std::vector<Ref<UIButton>> order = buttons_;
    if (order.size() != 2 && cancelButtonIndex_ >= 0 && !order.empty())
        std::rotate(order.begin(), order.begin() + 1, order.end());
    if (order.size() == 2) {
        separators_[0]->setFrame(CGRectMake(0, y, kBoxWidth, 0.5));
        separators_[1]->setFrame(CGRectMake(kBoxWidth / 2, y, 0.5, kButtonHeight));
        order[0]->setFrame(CGRectMake(0, y, kBoxWidth / 2, kButtonHeight));
        order[1]->setFrame(CGRectMake(kBoxWidth / 2, y, kBoxWidth / 2, kButtonHeight));
        y += kButtonHeight;
    } else {
        for (std::size_t i = 0; i < order.size(); ++i) {
            separators_[i]->setFrame(CGRectMake(0, y, kBoxWidth, 0.5));
            order[i]->setFrame(CGRectMake(0, y, kBoxWidth, kButtonHeight));
            y += kButtonHeight;
        }
    }
    box_->setFrame(
        CGRectMake(std::round((b.size.width - kBoxWidth) / 2), std::round((b.size.height - y) / 2), kBoxWidth, y));
}
