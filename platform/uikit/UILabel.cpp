#include "UILabel.h"

#include "UIViewWidget.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
constexpr QChar kEllipsis(0x2026);
constexpr QChar kLineSeparator(0x2028);
// Wider than any screen, narrow enough for Qt's fixed-point text widths.
constexpr CGFloat kUnlimitedWidth = 1e6;
// Widths and heights a hair over the room still fit: the room itself is often a rounded sum.
constexpr CGFloat kSlack = 0.01;

class LabelWidget : public UIViewWidget<QLabel> {
public:
    QSize sizeHint() const override {
        const auto* label = dynamic_cast<const UILabel*>(uiView);
        if (!label) return QLabel::sizeHint();
        const CGSize s = label->sizeThatFits(CGSizeZero);
        return {static_cast<int>(s.width), static_cast<int>(s.height)};
    }
    // A layout may give the label less width than its text takes: the text is cut instead.
    QSize minimumSizeHint() const override {
        const auto* label = dynamic_cast<const UILabel*>(uiView);
        if (!label) return QLabel::minimumSizeHint();
        return {0, std::min(sizeHint().height(), static_cast<int>(std::ceil(label->font()->lineHeight())))};
    }
    bool hasHeightForWidth() const override {
        const auto* label = dynamic_cast<const UILabel*>(uiView);
        return label && label->numberOfLines() != 1;
    }
    int heightForWidth(int width) const override {
        const auto* label = dynamic_cast<const UILabel*>(uiView);
        if (!label) return QLabel::heightForWidth(width);
        return static_cast<int>(label->sizeThatFits(CGSizeMake(std::max(width, 1), 0)).height);
    }

protected:
    void paintContent(QPaintEvent*) override {
        const auto* label = dynamic_cast<const UILabel*>(uiView);
        if (!label) return;
        QPainter painter(this);
        label->drawText(painter);
    }
};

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

// Every kind of line end becomes the one Qt's text layout breaks at.
QString withLineSeparators(QString text) {
    text.replace(QLatin1String("\r\n"), QString(kLineSeparator));
    for (const QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(0x2029)}) text.replace(c, kLineSeparator);
    return text;
}

// White space at the end of a line neither shows nor counts towards its width.
QString withoutTrailingSpace(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

// The longest start of the text, cut between characters, that fits with "…" after it.
QString cutTail(const QString& text, const QFontMetricsF& metrics, CGFloat width) {
    std::vector<qsizetype> ends{0};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    while (graphemes.toNextBoundary() != -1) ends.push_back(graphemes.position());
    const auto kept = [&](std::size_t k) { return withoutTrailingSpace(text.left(ends[k])) + kEllipsis; };
    std::size_t lo = 0, hi = ends.size() - 1;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(kept(mid)) <= width + kSlack)
            lo = mid;
        else
            hi = mid - 1;
    }
    return kept(lo);
}
}  // namespace

UILabel::UILabel(CGRect frame) : UIView(new LabelWidget(), frame) {
    font_ = UIFont::systemFontOfSize(17);
    textColor_ = UIColor::blackColor();
    labelOf(widget())->setTextFormat(Qt::PlainText);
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

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
    lineBreakMode_ = mode;
    refresh();
}

void UILabel::refresh() {
    QLabel* label = labelOf(widget());
    if (!label) return;
    // The QLabel keeps the text and font for Qt's own use (accessibility, layouts); the label
    // draws itself.
    label->setText(text_ ? text_->qString() : QString());
    label->setFont(font_->qFont());
    label->setAlignment(qtAlignment(alignment_) | Qt::AlignVCenter);
    label->setWordWrap(numberOfLines_ != 1);
    label->updateGeometry();
    label->update();
}

QStringList UILabel::linesForSize(CGFloat width, CGFloat height) const {
    const QString text = withLineSeparators(text_ ? text_->qString() : QString());
    if (text.isEmpty() || width <= 0) return {};
    const QFont font = font_->qFont();
    const QFontMetricsF metrics(font);
    std::size_t limit =
        numberOfLines_ > 0 ? static_cast<std::size_t>(numberOfLines_) : std::numeric_limits<std::size_t>::max();
    if (height > 0)
        limit = std::min(limit, std::max<std::size_t>(
                                    1, static_cast<std::size_t>(std::floor((height + kSlack) / metrics.height()))));

    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(numberOfLines_ == 1                           ? QTextOption::NoWrap
                       : lineBreakMode_ == NSLineBreakByCharWrapping ? QTextOption::WrapAnywhere
                                                                     : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    struct Span {
        qsizetype start;
        qsizetype length;
        qreal width;
    };
    std::vector<Span> spans;
    layout.beginLayout();
    // One line past the limit tells whether text is left over.
    while (spans.size() <= limit) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        spans.push_back({line.textStart(), line.textLength(), line.naturalTextWidth()});
    }
    layout.endLayout();

    const bool more = spans.size() > limit;
    if (more) spans.resize(limit);
    QStringList lines;
    for (const Span& s : spans) lines << withoutTrailingSpace(text.mid(s.start, s.length));
    const Span& last = spans.back();
    if (!more && last.width <= width + kSlack) return lines;

    // The last line shows what is left of its paragraph, cut as the mode says.
    const qsizetype paragraphEnd = text.indexOf(kLineSeparator, last.start);
    const QString paragraph = text.mid(last.start, paragraphEnd < 0 ? -1 : paragraphEnd - last.start);
    QString rest = text.mid(last.start);
    rest.replace(kLineSeparator, QLatin1Char(' '));
    switch (lineBreakMode_) {
        case NSLineBreakByWordWrapping:
        case NSLineBreakByCharWrapping:
            break;
        case NSLineBreakByClipping:
            lines.back() = withoutTrailingSpace(paragraph);
            break;
        case NSLineBreakByTruncatingHead:
            lines.back() = metrics.elidedText(rest, Qt::ElideLeft, width);
            break;
        case NSLineBreakByTruncatingMiddle:
            lines.back() = metrics.elidedText(rest, Qt::ElideMiddle, width);
            break;
        case NSLineBreakByTruncatingTail:
        default:
            lines.back() = cutTail(paragraph, metrics, width);
            break;
    }
    return lines;
}

QStringList UILabel::displayedLines() const {
    const CGSize size = bounds().size;
    return linesForSize(size.width, size.height);
}

void UILabel::drawText(QPainter& painter) const {
    const CGSize size = bounds().size;
    const QStringList lines = linesForSize(size.width, size.height);
    if (lines.isEmpty()) return;
    const QFont font = font_->qFont();
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height();
    qreal baseline = (size.height - lineHeight * lines.size()) / 2 + metrics.ascent();
    painter.setFont(font);
    painter.setPen(textColor_->qColor());
    for (const QString& line : lines) {
        const qreal w = metrics.horizontalAdvance(line);
        qreal x = 0;
        if (alignment_ == NSTextAlignmentCenter)
            x = (size.width - w) / 2;
        else if (alignment_ == NSTextAlignmentRight)
            x = size.width - w;
        painter.drawText(QPointF(x, baseline), line);
        baseline += lineHeight;
    }
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    // One line takes the whole text whatever the width asked for; more lines wrap in it.
    const CGFloat width = numberOfLines_ != 1 && size.width > 0 ? size.width : kUnlimitedWidth;
    const QStringList lines = linesForSize(width, 0);
    if (lines.isEmpty()) return CGSizeZero;
    const QFontMetricsF metrics(font_->qFont());
    qreal widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    return CGSizeMake(std::ceil(widest), std::ceil(metrics.height() * lines.size()));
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
    const QVariant mode = label->property("lineBreakMode");
    if (mode.isValid()) lineBreakMode_ = static_cast<NSLineBreakMode>(mode.toLongLong());
    refresh();
}
