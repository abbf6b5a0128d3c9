#pragma once
// UILabel on a QLabel. Text is centred vertically, as on the platform. No user interaction by
// default, so taps go to the view below.

#include "NSAttributedString.h"
#include "UIFont.h"
#include "UIView.h"

class UILabel : public UIView {
public:
    UILabel() : UILabel(CGRectZero) {}
    explicit UILabel(CGRect frame);

    Ref<NSString> text() const { return text_; }
    void setText(const Ref<NSString>& text);
    Ref<UIFont> font() const { return font_; }
    void setFont(const Ref<UIFont>& font);  // nil: the system font of size 17
    Ref<UIColor> textColor() const { return textColor_; }
    void setTextColor(const Ref<UIColor>& color);  // nil: black
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    // 0: as many lines as needed; 1 (the default): one line.
    NSInteger numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(NSInteger lines);

    CGSize sizeThatFits(CGSize size) const override;
    void takeInterfaceFileProperties() override;

private:
    void refresh();
    Ref<NSString> text_;
    Ref<UIFont> font_;
    Ref<UIColor> textColor_;
    NSTextAlignment alignment_ = NSTextAlignmentNatural;
    NSInteger numberOfLines_ = 1;
};
