/*
 * Implements a vertical scroll view whose content offset is the bounds origin. ScrollWidget turns
 * left-button presses, moves and releases, and wheel events, into the mousePressed, mouseMoved,
 * mouseReleased and wheelScrolled hooks. Every path that moves the content ends in applyOffset,
 * which rounds the offset, moves the bounds, repositions subviews, flashes the indicator and then
 * tells the subclass hook and the delegate. The dragging_ flag is set once a press travels past
 * the threshold; while it is set, clamping on size, inset and layout changes is held back and the
 * indicator stays visible. Input and direct offset sets stop a running glide first.
 */
#include "UIScrollView.h"

#include "UIViewWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// How far a press may wander before it becomes a drag (points), as the platform's touch slop.
constexpr CGFloat kDragThreshold = 8;
// One notch of a mouse wheel (120 eighths of a degree) scrolls this many points.
constexpr CGFloat kWheelNotch = 60;
// Milliseconds the indicator stays visible after the last movement before the single-shot timer
// hides it.
constexpr int kIndicatorHideMs = 500;
// Duration in milliseconds of the glide run by setContentOffset(offset, true).
constexpr int kGlideMs = 300;
constexpr int kIndicatorWidth = 3;
constexpr int kIndicatorInset = 2;
// Floor on the indicator's length in points, so the bar stays visible even when the content is
// very long.
constexpr int kIndicatorMinimumLength = 36;

class ScrollWidget : public UIViewWidget<QWidget> {
protected:
    // Null when the widget is not attached to a UIScrollView, and each handler then falls back to
    // plain QWidget behaviour.
    UIScrollView* scrollView() const { return dynamic_cast<UIScrollView*>(uiView); }
    static CGPoint point(const QPointF& p) { return CGPointMake(p.x(), p.y()); }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !scrollView()) return QWidget::mousePressEvent(event);
        scrollView()->mousePressed(point(event->position()));
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || !scrollView()) return QWidget::mouseMoveEvent(event);
        scrollView()->mouseMoved(point(event->position()));
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !scrollView()) return QWidget::mouseReleaseEvent(event);
        scrollView()->mouseReleased(point(event->position()));
        event->accept();
    }
    void wheelEvent(QWheelEvent* event) override {
        if (!scrollView()) return QWidget::wheelEvent(event);
        const QPoint pixels = event->pixelDelta();
        // Trackpads report pixelDelta, which is used as is. Wheels give angleDelta in eighths of a
        // degree, so one notch of 120 becomes 120 / 120 * 60 = 60 points. The sign is flipped when
        // passed on, so turning the wheel up lowers the offset toward the top.
        const CGFloat delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * kWheelNotch;
        scrollView()->wheelScrolled(-delta);
        event->accept();
    }
};

// The thin bar at the right edge; a child widget of its own so it stays above the cells.
class IndicatorWidget : public QWidget {
public:
    // Transparent to the mouse so presses over the bar still reach the scroll widget beneath;
    // hidden until the first flash.
    explicit IndicatorWidget(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 90));
        // A corner radius of half the width gives the 3-point bar fully rounded ends.
        painter.drawRoundedRect(QRectF(rect()), width() / 2.0, width() / 2.0);
    }
};

}  // namespace

// The QPointer fields become null when the indicator or the glide is deleted; the glide deletes
// itself when stopped. The null checks below rely on this.
struct UIScrollView::Internals {
    QPointer<IndicatorWidget> indicator;
    QTimer hideIndicator;
    QPointer<QVariantAnimation> glide;
};

// The default widget is a ScrollWidget, so mouse and wheel input reach the hooks; subclasses pass
// their own widget through the protected constructor.
UIScrollView::UIScrollView(CGRect frame) : UIScrollView(new ScrollWidget(), frame) {}

UIScrollView::UIScrollView(QWidget* widget, CGRect frame) : UIView(widget, frame), internals_(new Internals) {
    build();
}

UIScrollView::~UIScrollView() {
    // Stopping a running glide also deletes it, because it was started with DeleteWhenStopped.
    if (internals_->glide) internals_->glide->stop();
}

void UIScrollView::build() {
    // Clipping keeps subviews that are scrolled past the bounds from drawing outside the view.
    setClipsToBounds(true);
    internals_->indicator = new IndicatorWidget(widget());
    // Single-shot and restarted by each flash, so the bar hides 500 ms after the last movement.
    internals_->hideIndicator.setSingleShot(true);
    internals_->hideIndicator.setInterval(kIndicatorHideMs);
    QObject::connect(&internals_->hideIndicator, &QTimer::timeout, internals_->indicator.data(), &QWidget::hide);
}

// The top inset lets the content sit below it: with a top inset of 20, the minimum offset is -20.
CGFloat UIScrollView::minimumContentOffsetY() const { return -contentInset_.top; }

CGFloat UIScrollView::maximumContentOffsetY() const {
    // Example: content 1000 tall, bottom inset 10 and view 667 tall give 1000 + 10 - 667 = 343.
    // Content shorter than the view gives a smaller or negative value, and the max with the
    // minimum then makes the range empty (max == min).
    const CGFloat bottom = contentSize_.height + contentInset_.bottom - bounds().size.height;
    return std::max(minimumContentOffsetY(), bottom);
}

void UIScrollView::setContentOffset(CGPoint offset) {
    // A direct set cancels a glide in progress; otherwise the glide's next frame would overwrite
    // the offset.
    if (internals_->glide) internals_->glide->stop();
    applyOffset(offset);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    // Not animated, or animations globally off: the offset is set at once, and no
    // scrollViewDidEndScrollingAnimation is sent.
    if (!animated || !UIView::areAnimationsEnabled()) return setContentOffset(offset);
    if (internals_->glide) internals_->glide->stop();
    auto* glide = new QVariantAnimation(widget());
    glide->setDuration(kGlideMs);
    glide->setEasingCurve(QEasingCurve::OutCubic);
    glide->setStartValue(QPointF(contentOffset().x, contentOffset().y));
    glide->setEndValue(QPointF(offset.x, offset.y));
    // The lambdas hold only a weak reference, so frames arriving after the view is gone do
    // nothing.
    std::weak_ptr<NSObject> weak = weak_from_this();
    QObject::connect(glide, &QVariantAnimation::valueChanged, glide, [weak](const QVariant& value) {
        if (auto view = std::static_pointer_cast<UIScrollView>(weak.lock())) {
            const QPointF p = value.toPointF();
            view->applyOffset(CGPointMake(p.x(), p.y()));
        }
    });
    // Only a glide that reaches its end value notifies the delegate; one interrupted by stop()
    // does not emit finished.
    QObject::connect(glide, &QVariantAnimation::finished, glide, [weak] {
        if (auto view = std::static_pointer_cast<UIScrollView>(weak.lock()))
            if (auto delegate = view->delegate()) delegate->scrollViewDidEndScrollingAnimation(view);
    });
    // Kept so that later input, a direct set or a new glide can stop this one.
    internals_->glide = glide;
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void UIScrollView::applyOffset(CGPoint offset) {
    // Whole points, except at the ends, which stay reachable exactly.
    const auto snap = [this](CGFloat y) {
        // Example: 12.4 becomes 12, but a maximum of 343.5 is kept unrounded, so the bottom stays
        // exactly reachable.
        return y == minimumContentOffsetY() || y == maximumContentOffsetY() ? y : std::round(y);
    };
    offset = CGPointMake(std::round(offset.x), snap(offset.y));
    CGRect b = bounds();
    // An unchanged offset returns early, so there is no flash and no notification without
    // movement.
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    // Subviews sit in content coordinates: each takes its place under the new origin.
    for (const auto& sub : std::vector<Ref<UIView>>(subviews())) sub->layer()->setPosition(sub->layer()->position());
    contentOffsetDidChange();
    flashIndicator();
    if (auto delegate = this->delegate()) delegate->scrollViewDidScroll(self<UIScrollView>());
}

void UIScrollView::setContentSize(CGSize size) {
    contentSize_ = size;
    // While a drag is underway the offset is left alone; each move clamps it itself.
    if (!dragging_) clampContentOffset();
    placeIndicator();
}

void UIScrollView::setContentInset(UIEdgeInsets insets) {
    contentInset_ = insets;
    if (!dragging_) clampContentOffset();
    placeIndicator();
}

void UIScrollView::clampContentOffset() {
    const CGPoint offset = contentOffset();
    // Only y is clamped and x passes through. Example: offset 400 with a maximum of 343 becomes
    // 343, set without animation, which also stops any glide.
    const CGFloat y = std::clamp(offset.y, minimumContentOffsetY(), maximumContentOffsetY());
    if (y != offset.y) setContentOffset(CGPointMake(offset.x, y));
}

void UIScrollView::layoutSubviews() {
    // A new bounds height moves the maximum offset, so the offset is clamped and the bar placed
    // after the base layout.
    UIView::layoutSubviews();
    if (!dragging_) clampContentOffset();
    placeIndicator();
}

bool UIScrollView::isShowingVerticalScrollIndicator() const {
    return internals_->indicator && internals_->indicator->isVisible();
}

void UIScrollView::flashIndicator() {
    if (!showsVerticalScrollIndicator_ || !internals_->indicator) return;
    // Example: content shorter than the view makes max equal min, so no flash.
    if (maximumContentOffsetY() <= minimumContentOffsetY()) return;  // nothing to scroll
    placeIndicator();
    internals_->indicator->raise();
    internals_->indicator->show();
    // During a drag the hide timer is not started, so the bar stays until mouseReleased starts it.
    if (!dragging_) internals_->hideIndicator.start();
}

void UIScrollView::placeIndicator() {
    auto* indicator = internals_->indicator.data();
    if (!indicator) return;
    const CGFloat viewHeight = bounds().size.height;
    // Example with no insets: view 667 and range 343 give total 1010, track 663 and length 663 *
    // 667 / 1010 ≈ 438. At offset 171.5, progress is 0.5, so top = 2 + (663 - 438) * 0.5 ≈ 114.6.
    const CGFloat range = maximumContentOffsetY() - minimumContentOffsetY();
    const CGFloat total = viewHeight + range;
    if (viewHeight <= 0 || range <= 0 || total <= 0) {
        indicator->hide();
        return;
    }
    // The track excludes both insets and a 2-point margin at each end.
    const CGFloat track = viewHeight - contentInset_.top - contentInset_.bottom - 2 * kIndicatorInset;
    const CGFloat length = std::max<CGFloat>(kIndicatorMinimumLength, track * viewHeight / total);
    const CGFloat progress = std::clamp((contentOffset().y - minimumContentOffsetY()) / range, 0.0, 1.0);
    const CGFloat top = contentInset_.top + kIndicatorInset + (track - length) * progress;
    // The bar sits at the view width less its own width and the 2-point inset, hugging the right
    // edge.
    indicator->setGeometry(static_cast<int>(std::lround(bounds().size.width)) - kIndicatorWidth - kIndicatorInset,
                           static_cast<int>(std::lround(top)), kIndicatorWidth, static_cast<int>(std::lround(length)));
}

// ---- input

void UIScrollView::mousePressed(CGPoint point) {
    // A press stops any glide and records the press point and offset; a drag is measured from
    // these, not from the previous move.
    if (internals_->glide) internals_->glide->stop();
    tracking_ = true;
    dragging_ = false;
    pressPoint_ = point;
    pressOffset_ = contentOffset();
}

void UIScrollView::mouseMoved(CGPoint point) {
    if (!tracking_) return;
    const CGFloat dy = point.y - pressPoint_.y;
    if (!dragging_) {
        // Distance uses hypot, so horizontal motion also counts toward the 8 points. With
        // scrolling disabled, the press never becomes a drag and can still end as a tap.
        if (!scrollEnabled_ || std::hypot(point.x - pressPoint_.x, dy) < kDragThreshold) return;
        dragging_ = true;
        if (auto delegate = this->delegate()) delegate->scrollViewWillBeginDragging(self<UIScrollView>());
    }
    // The offset follows the mouse: moving 50 points down from offset 200 gives 150, clamped to
    // the range, so there is no overscroll.
    const CGFloat y = std::clamp(pressOffset_.y - dy, minimumContentOffsetY(), maximumContentOffsetY());
    applyOffset(CGPointMake(contentOffset().x, y));
}

void UIScrollView::mouseReleased(CGPoint point) {
    if (!tracking_) return;
    tracking_ = false;
    if (dragging_) {
        // There is no deceleration, so decelerate is always false; the hide timer now starts, and
        // the bar disappears 500 ms later.
        dragging_ = false;
        internals_->hideIndicator.start();
        if (auto delegate = this->delegate())
            delegate->scrollViewDidEndDraggingWillDecelerate(self<UIScrollView>(), false);
        return;
    }
    // The point arrived in the widget's coordinates; the content lies under the bounds origin.
    handleTap(CGPointMake(point.x + contentOffset().x, point.y + contentOffset().y));
}

void UIScrollView::wheelScrolled(CGFloat deltaY) {
    // Zero deltas and disabled scrolling are ignored; wheel scrolling never sets dragging_.
    if (!scrollEnabled_ || deltaY == 0) return;
    if (internals_->glide) internals_->glide->stop();
    // Example: offset 100 and one notch up (delta -60) give 40, clamped to the range.
    const CGFloat y = std::clamp(contentOffset().y + deltaY, minimumContentOffsetY(), maximumContentOffsetY());
    applyOffset(CGPointMake(contentOffset().x, y));
}
