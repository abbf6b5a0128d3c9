#pragma once
// UILabel. It lays out and draws its text itself, as the platform does: at most numberOfLines
// lines (0: no limit) and no more than fit in its height, centred vertically; text that does
// not fit is cut by the lineBreakMode, by default with "…" at the end of the last line. The
// widget is a QLabel only so that interface files can set its text, font and alignment. No
// user interaction by default, so taps go to the view below.

#include "NSAttributedString.h"
#include "UIFont.h"
#include "UIView.h"

#include <QStringList>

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
    // How the text breaks into lines and is cut where it does not fit; by default the tail.
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);

    // The lines the label draws in its bounds now, each as drawn (for tests and screenshots).
    QStringList displayedLines() const;

    CGSize sizeThatFits(CGSize size) const override;
    void takeInterfaceFileProperties() override;

    // Internal: the label's widget draws and measures with these.
    void drawText(QPainter& painter) const;
    // Lines of the text in the given width, limited by numberOfLines and, when height > 0, by
    // how many lines fit in that height.
    QStringList linesForSize(CGFloat width, CGFloat height) const;

private:
    void refresh();
    Ref<NSString> text_;
    Ref<UIFont> font_;
    Ref<UIColor> textColor_;
    NSTextAlignment alignment_ = NSTextAlignmentNatural;
    NSInteger numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByTruncatingTail;
};
