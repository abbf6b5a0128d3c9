#pragma once
// UITextField on a QLineEdit. Being the first responder is having the keyboard focus; there is
// no on-screen keyboard (the computer's keyboard types), so the keyboard type only tells input
// methods what is expected and restricts nothing: pasted text goes in as it is, as on the phone.

#include "NSAttributedString.h"
#include "UIControl.h"
#include "UIFont.h"

class UITextField;

enum UIKeyboardType : NSInteger {
    UIKeyboardTypeDefault = 0,
    UIKeyboardTypeASCIICapable = 1,
    UIKeyboardTypeNumbersAndPunctuation = 2,
    UIKeyboardTypeURL = 3,
    UIKeyboardTypeNumberPad = 4,
    UIKeyboardTypePhonePad = 5,
    UIKeyboardTypeNamePhonePad = 6,
    UIKeyboardTypeEmailAddress = 7,
    UIKeyboardTypeDecimalPad = 8,
    UIKeyboardTypeTwitter = 9,
    UIKeyboardTypeWebSearch = 10,
};

enum UITextBorderStyle : NSInteger {
    UITextBorderStyleNone = 0,
    UITextBorderStyleLine = 1,
    UITextBorderStyleBezel = 2,
    UITextBorderStyleRoundedRect = 3,
};

// Optional operations; the defaults are the platform's behaviour without a delegate.
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(const Ref<UITextField>& /*textField*/) { return true; }
    virtual void textFieldDidBeginEditing(const Ref<UITextField>& /*textField*/) {}
    virtual bool textFieldShouldEndEditing(const Ref<UITextField>& /*textField*/) { return true; }
    virtual void textFieldDidEndEditing(const Ref<UITextField>& /*textField*/) {}
    virtual bool textFieldShouldReturn(const Ref<UITextField>& /*textField*/) { return true; }
};

class UITextField : public UIControl {
public:
    UITextField() : UITextField(CGRectZero) {}
    explicit UITextField(CGRect frame);

    // Never nil: an empty field gives an empty string.
    Ref<NSString> text() const;
    void setText(const Ref<NSString>& text);
    Ref<NSString> placeholder() const;
    void setPlaceholder(const Ref<NSString>& placeholder);
    Ref<UIFont> font() const { return font_; }
    void setFont(const Ref<UIFont>& font);
    Ref<UIColor> textColor() const { return textColor_; }
    void setTextColor(const Ref<UIColor>& color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style);
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type);
    bool isSecureTextEntry() const;
    void setSecureTextEntry(bool secure);
    bool isEditing() const { return isFirstResponder(); }

    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UITextFieldDelegate>& delegate) { delegate_ = delegate; }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void takeInterfaceFileProperties() override;
    bool connectDelegate(const id& owner) override;

private:
    friend class UITextFieldWidget;
    void widgetFocusIn();
    void widgetFocusOut(Qt::FocusReason reason);
    void returnPressed();
    void refresh();

    std::weak_ptr<UITextFieldDelegate> delegate_;
    Ref<UIFont> font_;
    Ref<UIColor> textColor_;
    NSTextAlignment alignment_ = NSTextAlignmentNatural;
    UITextBorderStyle borderStyle_ = UITextBorderStyleNone;
    UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
    bool changingFocus_ = false;
};
