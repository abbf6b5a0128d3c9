/*
 * Wraps a QLineEdit as a text field. UITextFieldWidget paints the border style behind the text and
 * forwards Qt focus changes. UITextField keeps font, colour and alignment in its own fields and
 * pushes them to the widget through refresh, while text, placeholder, keyboard hints and secure
 * entry live on the QLineEdit. Focus runs both ways: the responder methods move Qt focus, Qt focus
 * events call them, and changingFocus_ is set around every programmatic change so the resulting
 * events are not handled twice. A delegate refusing a change makes the widget take back or drop
 * the focus.
 */
#include "UITextField.h"

#include "UIViewWidget.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>

class UITextFieldWidget : public UIViewWidget<QLineEdit> {
public:
    UITextField* field() const { return dynamic_cast<UITextField*>(uiView); }

protected:
    // The border is painted before the base paint, so the text lies on top; other styles draw no
    // border.
    void paintContent(QPaintEvent* event) override {
        if (auto* f = field()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing, true);
            // The half-point inset puts 1-point lines on pixel centres.
            const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            switch (f->borderStyle()) {
                case UITextBorderStyleRoundedRect:
                    painter.setPen(QColor(204, 204, 204));
                    painter.setBrush(Qt::white);
                    painter.drawRoundedRect(r, 5, 5);
                    break;
                case UITextBorderStyleLine:
                case UITextBorderStyleBezel:
                    painter.setPen(QColor(0, 0, 0));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r);
                    break;
                default:
                    break;
            }
        }
        UIViewWidget<QLineEdit>::paintContent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        UIViewWidget<QLineEdit>::focusInEvent(event);
        if (auto* f = field()) f->widgetFocusIn();
    }
    void focusOutEvent(QFocusEvent* event) override {
        UIViewWidget<QLineEdit>::focusOutEvent(event);
        // The reason is passed on so that window switches can be told apart.
        if (auto* f = field()) f->widgetFocusOut(event->reason());
    }
};

UITextField::UITextField(CGRect frame) : UIControl(new UITextFieldWidget(), frame) {
    auto* edit = static_cast<QLineEdit*>(widget());
    // No native frame and a transparent Base, so only the painted border style shows.
    edit->setFrame(false);
    edit->setTextMargins(6, 0, 6, 0);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(palette);
    font_ = UIFont::systemFontOfSize(17);
    textColor_ = UIColor::blackColor();
    // textEdited fires only for user edits, so setText sends no EditingChanged.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [this] { sendActionsForControlEvents(UIControlEventEditingChanged); });
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [this] { returnPressed(); });
    refresh();
}

Ref<NSString> UITextField::text() const { return NSStr(static_cast<QLineEdit*>(widget())->text()); }

void UITextField::setText(const Ref<NSString>& text) {
    static_cast<QLineEdit*>(widget())->setText(text ? text->qString() : QString());
}

Ref<NSString> UITextField::placeholder() const {
    const QString p = static_cast<QLineEdit*>(widget())->placeholderText();
    // An empty placeholder reads back as null, so an empty string and null read the same.
    return p.isEmpty() ? nullptr : NSStr(p);
}

void UITextField::setPlaceholder(const Ref<NSString>& placeholder) {
    static_cast<QLineEdit*>(widget())->setPlaceholderText(placeholder ? placeholder->qString() : QString());
}

void UITextField::setFont(const Ref<UIFont>& font) {
    // Null falls back to the 17-point system font; setTextColor falls back to black the same way.
    font_ = font ? font : UIFont::systemFontOfSize(17);
    refresh();
}

void UITextField::setTextColor(const Ref<UIColor>& color) {
    textColor_ = color ? color : UIColor::blackColor();
    refresh();
}

void UITextField::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    refresh();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    borderStyle_ = style;
    // The border only affects painting, so a redisplay is enough, without refresh.
    setNeedsDisplay();
}

void UITextField::setKeyboardType(UIKeyboardType type) {
    keyboardType_ = type;
    // Types not listed below leave the hints cleared.
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (type) {
        case UIKeyboardTypeNumberPad:
            hints = Qt::ImhDigitsOnly;
            break;
        case UIKeyboardTypeDecimalPad:
        case UIKeyboardTypeNumbersAndPunctuation:
            hints = Qt::ImhFormattedNumbersOnly;
            break;
        case UIKeyboardTypePhonePad:
        case UIKeyboardTypeNamePhonePad:
            hints = Qt::ImhDialableCharactersOnly;
            break;
        case UIKeyboardTypeEmailAddress:
            hints = Qt::ImhEmailCharactersOnly;
            break;
        case UIKeyboardTypeURL:
        case UIKeyboardTypeWebSearch:
            hints = Qt::ImhUrlCharactersOnly;
            break;
        case UIKeyboardTypeASCIICapable:
            hints = Qt::ImhLatinOnly;
            break;
        default:
            break;
    }
    widget()->setInputMethodHints(hints);
}

bool UITextField::isSecureTextEntry() const {
    return static_cast<QLineEdit*>(widget())->echoMode() == QLineEdit::Password;
}

void UITextField::setSecureTextEntry(bool secure) {
    static_cast<QLineEdit*>(widget())->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void UITextField::refresh() {
    auto* edit = static_cast<QLineEdit*>(widget());
    edit->setFont(font_->qFont());
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, textColor_->qColor());
    edit->setPalette(palette);
    Qt::Alignment a = Qt::AlignLeft;
    if (alignment_ == NSTextAlignmentCenter) a = Qt::AlignHCenter;
    if (alignment_ == NSTextAlignmentRight) a = Qt::AlignRight;
    edit->setAlignment(a | Qt::AlignVCenter);
}

bool UITextField::becomeFirstResponder() {
    // Already first responder returns true without asking the delegate again.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    const auto self = this->self<UITextField>();
    // The delegate's veto is checked before the responder state changes.
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(self)) return false;
    if (!UIControl::becomeFirstResponder()) return false;
    // Keeps the focus event caused by setFocus from re-entering through widgetFocusIn.
    changingFocus_ = true;
    widget()->setFocus(Qt::OtherFocusReason);
    changingFocus_ = false;
    // The delegate hears first, then EditingDidBegin targets.
    if (auto d = delegate()) d->textFieldDidBeginEditing(self);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    return true;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    const auto self = this->self<UITextField>();
    // A forced resign skips the delegate's textFieldShouldEndEditing.
    if (!isForcingResign())
        if (auto d = delegate(); d && !d->textFieldShouldEndEditing(self)) return false;
    UIControl::resignFirstResponder();
    changingFocus_ = true;
    widget()->clearFocus();
    changingFocus_ = false;
    if (auto d = delegate()) d->textFieldDidEndEditing(self);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    return true;
}

void UITextField::widgetFocusIn() {
    if (changingFocus_ || isFirstResponder()) return;
    // Qt gave focus by a click or by tabbing; if becoming first responder is refused, the focus is
    // dropped again.
    if (!becomeFirstResponder()) {
        changingFocus_ = true;
        widget()->clearFocus();
        changingFocus_ = false;
    }
}

void UITextField::widgetFocusOut(Qt::FocusReason reason) {
    // Losing the focus with the whole window (another application came to the front) ends no editing.
    if (changingFocus_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    // If the delegate refuses to end editing, the focus is taken back.
    if (isFirstResponder() && !resignFirstResponder()) {
        changingFocus_ = true;
        widget()->setFocus(Qt::OtherFocusReason);
        changingFocus_ = false;
    }
}

void UITextField::returnPressed() {
    const auto self = this->self<UITextField>();
    // textFieldShouldReturn is only a notification here: its result is not used. The field resigns
    // only when a target listens for EditingDidEndOnExit.
    if (auto d = delegate()) d->textFieldShouldReturn(self);
    if (allControlEvents() & UIControlEventEditingDidEndOnExit) {
        sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
        resignFirstResponder();
    }
}

void UITextField::takeInterfaceFileProperties() {
    UIControl::takeInterfaceFileProperties();
    auto* edit = static_cast<QLineEdit*>(widget());
    // WA_SetFont means a font was set explicitly. A pixel size is preferred over a point size, and
    // of the style only bold is kept.
    if (edit->testAttribute(Qt::WA_SetFont)) {
        const QFont f = edit->font();
        const qreal size = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
        font_ = f.bold() ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size);
    }
    const QVariant color = edit->property("textColor");
    if (color.isValid() && color.value<QColor>().isValid()) {
        const QColor c = color.value<QColor>();
        textColor_ = UIColor::colorWithQColor(c);
    }
    const QVariant keyboard = edit->property("keyboardType");
    if (keyboard.isValid()) setKeyboardType(static_cast<UIKeyboardType>(keyboard.toLongLong()));
    const QVariant border = edit->property("borderStyle");
    borderStyle_ =
        border.isValid() ? static_cast<UITextBorderStyle>(border.toLongLong()) : UITextBorderStyleRoundedRect;
    const Qt::Alignment a = edit->alignment();
    // AlignHCenter is tested first, then AlignRight; anything else reads as left.
    alignment_ = a & Qt::AlignHCenter ? NSTextAlignmentCenter
                 : a & Qt::AlignRight ? NSTextAlignmentRight
                                      : NSTextAlignmentLeft;
    // The native frame is turned off again after the file's properties are applied.
    edit->setFrame(false);
    refresh();
}

bool UITextField::connectDelegate(const id& owner) {
    // The owner becomes the delegate only if it implements UITextFieldDelegate; false tells the
    // caller that it did not.
    auto d = std::dynamic_pointer_cast<UITextFieldDelegate>(owner);
    if (!d) return false;
    setDelegate(d);
    return true;
}
