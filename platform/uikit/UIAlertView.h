#pragma once
// UIAlertView: a title, a message, buttons, and for the text-input styles text fields, drawn
// as an overlay that dims the window. One alert is on screen at a time; an alert shown while
// another is up waits in a queue and comes up when the earlier ones are gone. show never blocks.
//
// Button indexes are the platform's: the cancel button (when given) is 0, the other buttons
// follow in order. A tapped button tells the delegate alertViewClickedButtonAtIndex, then
// alertViewWillDismissWithButtonIndex; the alert leaves the screen; and at the next run-loop
// turn alertViewDidDismissWithButtonIndex. The alert keeps itself alive while it is shown or
// queued; the delegate is not owned and hears nothing once it is gone.

#include "UIButton.h"
#include "UILabel.h"
#include "UITextField.h"
#include "UIView.h"

#include <vector>

class UIAlertView;

enum UIAlertViewStyle : NSInteger {
    UIAlertViewStyleDefault = 0,
    UIAlertViewStyleSecureTextInput = 1,
    UIAlertViewStylePlainTextInput = 2,
    UIAlertViewStyleLoginAndPasswordInput = 3,
};

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(const Ref<UIAlertView>& /*alertView*/, NSInteger /*buttonIndex*/) {}
    virtual void willPresentAlertView(const Ref<UIAlertView>& /*alertView*/) {}
    virtual void didPresentAlertView(const Ref<UIAlertView>& /*alertView*/) {}
    virtual void alertViewWillDismissWithButtonIndex(const Ref<UIAlertView>& /*alertView*/, NSInteger /*buttonIndex*/) {
    }
    virtual void alertViewDidDismissWithButtonIndex(const Ref<UIAlertView>& /*alertView*/, NSInteger /*buttonIndex*/) {}
    virtual bool alertViewShouldEnableFirstOtherButton(const Ref<UIAlertView>& /*alertView*/) { return true; }
};

class UIAlertView : public UIView {
public:
    UIAlertView(const Ref<NSString>& title, const Ref<NSString>& message,
                const std::shared_ptr<UIAlertViewDelegate>& delegate, const Ref<NSString>& cancelButtonTitle,
                const std::vector<Ref<NSString>>& otherButtonTitles = {});
    ~UIAlertView() override;

    Ref<NSString> title() const { return title_; }
    void setTitle(const Ref<NSString>& title);
    Ref<NSString> message() const { return message_; }
    void setMessage(const Ref<NSString>& message);
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIAlertViewDelegate>& delegate) { delegate_ = delegate; }

    NSInteger addButtonWithTitle(const Ref<NSString>& title);
    Ref<NSString> buttonTitleAtIndex(NSInteger index) const;
    NSInteger numberOfButtons() const { return static_cast<NSInteger>(buttonTitles_.size()); }
    NSInteger cancelButtonIndex() const { return cancelButtonIndex_; }
    NSInteger firstOtherButtonIndex() const;

    UIAlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(UIAlertViewStyle style);
    // The text field at index for the text-input styles; nil (with a warning) otherwise.
    Ref<UITextField> textFieldAtIndex(NSInteger index) const;

    void show();
    void dismissWithClickedButtonIndex(NSInteger buttonIndex, bool animated);
    bool isVisible() const { return visible_; }

    // The alert on screen now, if any, and how many wait behind it (for tests and screenshots).
    static Ref<UIAlertView> visibleAlert();
    static std::size_t queuedAlertCount();
    // True while an alert shows, waits, or has left the screen without its delegate told yet.
    static bool isAnyAlertPending();
    // The button widget for index (tests tap it like a user).
    Ref<UIButton> buttonAtIndex(NSInteger index) const;

    void layoutSubviews() override;
    void outletsAndActions(UIOutletActionTable& table) override;

private:
    void present();
    void buttonTapped(const id& sender);
    void rebuildButtons();
    void rebuildFields();

    Ref<NSString> title_;
    Ref<NSString> message_;
    std::weak_ptr<UIAlertViewDelegate> delegate_;
    std::vector<Ref<NSString>> buttonTitles_;
    NSInteger cancelButtonIndex_ = -1;
    UIAlertViewStyle style_ = UIAlertViewStyleDefault;
    bool visible_ = false;
    bool dismissing_ = false;

    Ref<UIView> box_;
    Ref<UILabel> titleLabel_;
    Ref<UILabel> messageLabel_;
    std::vector<Ref<UITextField>> fields_;
    std::vector<Ref<UIButton>> buttons_;
    std::vector<Ref<UIView>> separators_;
};
