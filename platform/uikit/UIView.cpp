/*
 * Implements UIView by keeping all geometry in a CALayer and making the QWidget follow it. Any
 * layer change calls layerChanged, which pushes a rounded rectangle, the visibility and the corner
 * mask to the widget. pullGeometryFromWidget copies changes made on Qt's side back into the layer,
 * and the applying_ flag stops the two directions from feeding each other. The subviews_ order is
 * mirrored in the widgets' parents and stacking. animateWithDuration installs a file-level Capture
 * that applyGeometry fills with the old rectangles of moved widgets, then runs one
 * QPropertyAnimation per moved view, while setNeedsLayout defers layoutSubviews to the main loop
 * and coalesces repeated requests.
 */
#include "UIView.h"

#include "NSRunLoop.h"
#include "UIGestureRecognizer.h"
#include "UIViewWidget.h"
#include "UIWindow.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {
// Read only by animateWithDuration: while false, every block runs at once with no on-screen
// animation.
bool animationsEnabled = true;

// Views whose on-screen geometry changed inside an animation block, with where they were.
struct Capture {
    // Each entry pairs a weak reference to a view with its widget geometry just before
    // applyGeometry moved it, so a view freed inside the block is skipped later.
    std::vector<std::pair<std::weak_ptr<NSObject>, QRect>> moved;
};
// Non-null only while an animateWithDuration block runs, pointing at that call's stack-local
// Capture; a nested animateWithDuration sees it and runs its block inline.
Capture* activeCapture = nullptr;

// Rounds to the nearest whole pixel, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundEdge(CGFloat v) { return static_cast<int>(std::lround(v)); }
}  // namespace

UIView::UIView() : UIView(CGRectZero) {}

UIView::UIView(CGRect frame) { attach(new UIPlainWidget(), frame); }

UIView::UIView(QWidget* widget, CGRect frame) { attach(widget, frame); }

// The change handler is installed before the first applyGeometry, and the widget starts hidden;
// applyVisibility shows it only once it has a parent. The uiView back pointer is what
// viewForWidget follows.
void UIView::attach(QWidget* widget, CGRect frame) {
    widget_ = widget;
    if (auto* base = dynamic_cast<UIViewWidgetBase*>(widget)) base->uiView = this;
    widget->setAutoFillBackground(false);
    widget->hide();
    layer_ = std::make_shared<CALayer>();
    layer_->setFrame(frame);
    layer_->setChangeHandler([this] { layerChanged(); });
    applyGeometry();
}

UIView::~UIView() {
    // The handler captures a raw this, so it is cleared first; layer changes during teardown can
    // then no longer call back into a half-destroyed view.
    layer_->setChangeHandler({});
    // A view that outlives the application object (one kept by a static, an alert still up when
    // the program quits) leaves its widgets alone: the window system under them is gone.
    if (!QCoreApplication::instance()) return;
    for (auto& sub : subviews_) {
        sub->superview_.reset();
        // A subview that lives on elsewhere keeps its widget; Qt would otherwise delete it with ours.
        if (sub->widget_) {
            sub->widget_->hide();
            sub->widget_->setParent(nullptr);
        }
    }
    if (widget_) {
        if (auto* base = dynamic_cast<UIViewWidgetBase*>(widget_.data())) base->uiView = nullptr;
        // The view may be going from inside one of its widget's own handlers (a button whose
        // tap pops its screen), so the widget is cut loose now and deleted at the next turn.
        QObject::disconnect(widget_.data(), nullptr, nullptr, nullptr);
        widget_->hide();
        widget_->deleteLater();
    }
}

// Returns nil when the widget is not a UIViewWidgetBase, when its view is gone, or when no Ref
// holds the view yet (lock yields null).
Ref<UIView> UIView::viewForWidget(const QWidget* widget) {
    const auto* base = dynamic_cast<const UIViewWidgetBase*>(widget);
    if (!base || !base->uiView) return nullptr;
    return std::static_pointer_cast<UIView>(base->uiView->weak_from_this().lock());
}

// ---- geometry

CGRect UIView::frame() const { return layer_->frame(); }
void UIView::setFrame(CGRect frame) { layer_->setFrame(frame); }
CGRect UIView::bounds() const { return layer_->bounds(); }
void UIView::setBounds(CGRect bounds) { layer_->setBounds(bounds); }
CGPoint UIView::center() const { return layer_->position(); }
void UIView::setCenter(CGPoint center) { layer_->setPosition(center); }
CGAffineTransform UIView::transform() const { return layer_->affineTransform(); }
void UIView::setTransform(const CGAffineTransform& transform) { layer_->setAffineTransform(transform); }

// Each level subtracts its bounds origin and adds its frame origin. For example, (10,10) in a view
// with frame origin (50,20) and bounds origin (0,5) under a root at (0,0) gives (60,25). With a
// null view the result stays in top-level coordinates.
CGPoint UIView::convertPointToView(CGPoint point, const Ref<UIView>& view) const {
    // Up to the top through each superview's coordinates, then down into view's.
    const auto toTop = [](const UIView* v, CGPoint p) {
        while (v) {
            const CGRect f = v->frame();
            const CGRect b = v->bounds();
            p = CGPointMake(p.x - b.origin.x + f.origin.x, p.y - b.origin.y + f.origin.y);
            const auto sup = v->superview();
            v = sup.get();
        }
        return p;
    };
    const CGPoint top = toTop(this, point);
    if (!view) return top;
    const CGPoint origin = toTop(view.get(), CGPointZero);
    return CGPointMake(top.x - origin.x, top.y - origin.y);
}

// Every layer change reapplies all widget-side state, whichever property changed.
void UIView::layerChanged() {
    applyGeometry();
    applyVisibility();
    updateMask();
    if (widget_) widget_->update();
}

// Example: position (100,50), anchor (0.5,0.5), bounds 40x20, no transform, superview bounds
// origin (0,10) give x = 100-20 = 80 and y = 50-10-10 = 30, so the rect is (80,30,40,20). Both
// edges are rounded separately, so x 10.4 with width 10.4 gives x 10 and width round(20.8)-10 =
// 11, and neighbouring views still abut.
void UIView::applyGeometry() {
    // applying_ is set while pullGeometryFromWidget writes the layer, which would otherwise come
    // straight back here.
    if (!widget_ || applying_) return;
    const CGRect b = layer_->bounds();
    const CGPoint pos = layer_->presentationPosition();
    const CGAffineTransform t = layer_->presentationTransform();
    CGFloat x = pos.x - layer_->anchorPoint().x * b.size.width + t.tx;
    CGFloat y = pos.y - layer_->anchorPoint().y * b.size.height + t.ty;
    if (auto sup = superview()) {
        x -= sup->bounds().origin.x;
        y -= sup->bounds().origin.y;
    }
    const int x0 = roundEdge(x), y0 = roundEdge(y);
    const QRect rect(x0, y0, std::max(0, roundEdge(x + b.size.width) - x0),
                     std::max(0, roundEdge(y + b.size.height) - y0));
    if (rect == lastApplied_ && widget_->geometry() == rect) return;
    // Only visible widgets that really move are recorded, so views added or hidden inside the
    // block appear at once.
    if (activeCapture && widget_->isVisible() && widget_->geometry() != rect)
        activeCapture->moved.emplace_back(weak_from_this(), widget_->geometry());
    const bool sizeChanged = widget_->size() != rect.size();
    lastApplied_ = rect;
    // While an animation runs, the widget is left to it and only its target changes; the finished
    // handler later sets lastApplied_.
    if (auto* anim = qobject_cast<QPropertyAnimation*>(geometryAnimation_.data())) {
        anim->setEndValue(rect);
        return;
    }
    applying_ = true;
    widget_->setGeometry(rect);
    applying_ = false;
    // A change of size, not of position, asks for a new layout pass.
    if (sizeChanged) setNeedsLayout();
}

// Skipped during an animation because the widget then holds intermediate frames, not the view's
// geometry. The layer position is rebuilt by inverting applyGeometry's formula.
void UIView::pullGeometryFromWidget() {
    if (!widget_ || applying_ || geometryAnimation_) return;
    const QRect g = widget_->geometry();
    if (g == lastApplied_) return;
    const bool resized = g.size() != lastApplied_.size();
    lastApplied_ = g;
    CGFloat x = g.x(), y = g.y();
    if (auto sup = superview()) {
        x += sup->bounds().origin.x;
        y += sup->bounds().origin.y;
    }
    const CGAffineTransform t = layer_->affineTransform();
    applying_ = true;
    CGRect b = layer_->bounds();
    b.size = CGSizeMake(g.width(), g.height());
    layer_->setBounds(b);
    layer_->setPosition(
        CGPointMake(x + layer_->anchorPoint().x * g.width() - t.tx, y + layer_->anchorPoint().y * g.height() - t.ty));
    applying_ = false;
    if (resized) setNeedsLayout();
}

void UIView::applyVisibility() {
    if (!widget_) return;
    // A window counts as attached without a parent widget; any other view shows only when its
    // widget has a parent.
    const bool attached = widget_->parentWidget() != nullptr || dynamic_cast<UIWindow*>(this) != nullptr;
    const bool visible = !layer_->isHidden() && attached;
    if (dynamic_cast<UIWindow*>(this)) return;  // a window is shown by makeKeyAndVisible only
    // setVisible is called only when the widget's state differs, so repeated layer changes cause
    // no extra show or hide events.
    if (widget_->isVisibleTo(widget_->parentWidget()) != visible || widget_->isHidden() == visible)
        widget_->setVisible(visible);
}

void UIView::updateMask() {
    if (!widget_) return;
    const CGFloat r = layer_->cornerRadius();
    // The mask is a polygon from the rounded path, so clipped corners are not antialiased. An
    // empty widget keeps its old mask, if any.
    if (layer_->masksToBounds() && r > 0 && !widget_->size().isEmpty()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(widget_->rect()), r, r);
        widget_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else if (!widget_->mask().isEmpty()) {
        widget_->clearMask();
    }
}

// ---- hierarchy

void UIView::addSubview(const Ref<UIView>& view) {
    insertSubviewAtIndex(view, static_cast<NSInteger>(subviews_.size()));
}

// Handles first insertion, moves between superviews, and reordering within this view, which is how
// bringSubviewToFront and sendSubviewToBack work.
void UIView::insertSubviewAtIndex(const Ref<UIView>& view, NSInteger index) {
    if (!view || view.get() == this) return;
    if (isDescendantOfView(view)) {
        qWarning("UIView: cannot add a view to one of its own subviews");
        return;
    }
    // Holds the view alive while detachFromSuperview drops the old superview's Ref.
    const auto keep = view;
    const auto oldWindow = view->window();
    if (view->superview().get() == this) {
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
    } else {
        view->detachFromSuperview(false);
    }
    // The index counts the list after the view was taken out: -3 becomes 0 and 99 becomes the
    // count.
    index = std::clamp<NSInteger>(index, 0, static_cast<NSInteger>(subviews_.size()));
    subviews_.insert(subviews_.begin() + index, view);
    // Wait, not this line's concern; superview_ is weak, so a subview never keeps its superview
    // alive.
    view->superview_ = std::static_pointer_cast<UIView>(weak_from_this().lock());
    if (view->widget_ && widget_) {
        if (view->widget_->parentWidget() != widget_) view->widget_->setParent(widget_);
        // Stack the widget like the subview list: above its predecessor.
        if (index + 1 < static_cast<NSInteger>(subviews_.size()) && subviews_[index + 1]->widget_)
            view->widget_->stackUnder(subviews_[index + 1]->widget_);
        else
            view->widget_->raise();
    }
    // Clearing lastApplied_ forces applyGeometry past its unchanged check, so the reparented
    // widget is positioned against the new superview's bounds origin.
    view->lastApplied_ = QRect();
    view->applyGeometry();
    view->applyVisibility();
    view->didMoveToSuperview();
    // oldWindow was taken before detaching, so didMoveToWindow reaches the subtree only when the
    // window really changed.
    if (view->window() != oldWindow) view->notifyMovedToWindow();
    didAddSubview(view);
}

// willRemoveSubview runs while the view is still in the list. The widget is hidden only on real
// removal; when the view moves to another superview, applyVisibility shows it again there.
void UIView::detachFromSuperview(bool hideWidget) {
    auto sup = superview();
    if (!sup) return;
    sup->willRemoveSubview(std::static_pointer_cast<UIView>(shared_from_this()));
    auto& list = sup->subviews_;
    // Holds this alive while the superview's list drops what may be its last Ref.
    const auto keep = std::static_pointer_cast<UIView>(shared_from_this());
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    superview_.reset();
    if (widget_) {
        if (hideWidget) widget_->hide();
        widget_->setParent(nullptr);
    }
}

void UIView::removeFromSuperview() {
    if (!superview()) return;
    const auto keep = std::static_pointer_cast<UIView>(shared_from_this());
    // A first responder inside the removed views stops being one, as on the platform.
    if (auto fr = std::dynamic_pointer_cast<UIView>(currentFirstResponder());
        fr && (fr == keep || fr->isDescendantOfView(keep)))
        fr->resignFirstResponder();
    // Taken before detaching, because window() walks the superview chain that detaching cuts.
    const bool hadWindow = window() != nullptr;
    detachFromSuperview(true);
    didMoveToSuperview();
    if (hadWindow) notifyMovedToWindow();
}

void UIView::notifyMovedToWindow() {
    didMoveToWindow();
    // Iterates over a copy, so a didMoveToWindow that adds or removes subviews does not invalidate
    // the loop.
    for (const auto& sub : std::vector<Ref<UIView>>(subviews_)) sub->notifyMovedToWindow();
}

void UIView::bringSubviewToFront(const Ref<UIView>& view) {
    if (!view || view->superview().get() != this) return;
    insertSubviewAtIndex(view, static_cast<NSInteger>(subviews_.size()));
}

void UIView::sendSubviewToBack(const Ref<UIView>& view) {
    if (!view || view->superview().get() != this) return;
    insertSubviewAtIndex(view, 0);
}

Ref<UIWindow> UIView::window() const {
    // Walks up from this view itself, so a window returns itself.
    for (const UIView* v = this; v;) {
        if (const auto* w = dynamic_cast<const UIWindow*>(v))
            return std::static_pointer_cast<UIWindow>(std::const_pointer_cast<NSObject>(w->shared_from_this()));
        const auto sup = v->superview();
        v = sup.get();
    }
    return nullptr;
}

bool UIView::isDescendantOfView(const Ref<UIView>& view) const {
    if (!view) return false;
    for (const UIView* v = this; v;) {
        if (v == view.get()) return true;
        const auto sup = v->superview();
        v = sup.get();
    }
    return false;
}

// A depth-first, preorder search that tries this view before its subviews. Since tag_ starts at 0,
// viewWithTag(0) returns the first untagged view found.
Ref<UIView> UIView::viewWithTag(NSInteger tag) {
    if (tag_ == tag) return self();
    for (const auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

Ref<UIResponder> UIView::nextResponder() const {
    // A root view answers with its controller while the controller is alive; otherwise the chain
    // continues with the superview.
    if (auto controller = std::dynamic_pointer_cast<UIResponder>(owningController_.lock())) return controller;
    return superview();
}

// ---- look

void UIView::setBackgroundColor(const Ref<UIColor>& color) {
    backgroundColor_ = color;
    layer_->setBackgroundColor(color ? color->CGColor() : nullptr);
}

void UIView::setHidden(bool hidden) { layer_->setHidden(hidden); }

// The value is clamped first, so 1.7 is stored as 1 and -0.2 as 0. Full opacity removes the
// effect, and any lower value reuses the existing effect instead of making a new one.
void UIView::setAlpha(CGFloat alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    layer_->setOpacity(static_cast<float>(alpha));
    if (!widget_) return;
    if (alpha >= 1) {
        widget_->setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget_->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(widget_);
            widget_->setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    }
}

void UIView::setContentMode(UIViewContentMode mode) {
    contentMode_ = mode;
    if (widget_) widget_->update();
}

Ref<UIColor> UIView::tintColor() const {
    if (tintColor_) return tintColor_;
    if (auto sup = superview()) return sup->tintColor();
    // Built once and shared by every view whose chain has no tint up to the root.
    static const Ref<UIColor> systemBlue = UIColor::colorWithRed(0, 122 / 255.0, 1, 1);
    return systemBlue;
}

void UIView::setTintColor(const Ref<UIColor>& color) {
    tintColor_ = color;
    // The change reaches every view below that has no tint of its own.
    std::function<void(UIView*)> spread = [&spread](UIView* v) {
        v->tintColorDidChange();
        if (v->widget_) v->widget_->update();
        for (const auto& sub : v->subviews_)
            if (!sub->tintColor_) spread(sub.get());
    };
    spread(this);
}

void UIView::paintBackground(QPainter& painter) {
    const CGColorRef bg = layer_->backgroundColor();
    const CGFloat radius = layer_->cornerRadius();
    const QRectF rect(widget_ ? QRectF(widget_->rect()) : QRectF());
    if (bg && bg->alpha() > 0) {
        if (radius > 0) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath path;
            path.addRoundedRect(rect, radius, radius);
            painter.fillPath(path, bg->qColor());
        } else {
            painter.fillRect(rect, bg->qColor());
        }
    }
    if (layer_->borderWidth() > 0 && layer_->borderColor()) {
        const CGFloat w = layer_->borderWidth();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(layer_->borderColor()->qColor(), w));
        painter.setBrush(Qt::NoBrush);
        // The stroke is inset by half its width so it lies fully inside the widget: width 2 is
        // drawn on a rect shrunk by 1 on each side.
        painter.drawRoundedRect(rect.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius, radius);
    }
}

// ---- interaction

void UIView::setUserInteractionEnabled(bool enabled) {
    userInteractionEnabled_ = enabled;
    // With this attribute Qt passes mouse events to whatever lies below the widget.
    if (widget_) widget_->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void UIView::addGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recognizer belongs to at most one view, so it is taken from its previous view first.
    // Adding it twice to the same view leaves one entry.
    if (auto old = recognizer->view(); old && old.get() != this) old->removeGestureRecognizer(recognizer);
    if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) == gestureRecognizers_.end())
        gestureRecognizers_.push_back(recognizer);
    recognizer->setView(self());
}

void UIView::removeGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer) {
    const auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (it == gestureRecognizers_.end()) return;
    gestureRecognizers_.erase(it);
    recognizer->setView(nullptr);
}

bool UIView::handleWidgetEvent(QEvent* event) {
    if (gestureRecognizers_.empty() || !userInteractionEnabled_) return false;
    // The cast assumes the caller passes only mouse events. The point is moved into bounds
    // coordinates by adding the bounds origin.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const CGPoint p = CGPointMake(mouse->position().x() + bounds().origin.x, mouse->position().y() + bounds().origin.y);
    // Keeps this view alive while recognizer actions run, since an action may remove the view. The
    // loop also runs over a copy of the list.
    const auto keep = weak_from_this().lock();
    bool any = false;
    for (const auto& r : std::vector<Ref<UIGestureRecognizer>>(gestureRecognizers_)) {
        if (!r->isEnabled()) continue;
        any = true;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                r->touchesBegan(p);
                break;
            case QEvent::MouseMove:
                r->touchesMoved(p);
                break;
            case QEvent::MouseButtonRelease:
                r->touchesEnded(p);
                break;
            default:
                break;
        }
    }
    // The event counts as handled only when at least one enabled recognizer saw it.
    return any;
}

bool UIView::endEditing(bool force) {
    auto fr = std::dynamic_pointer_cast<UIView>(currentFirstResponder());
    // Returns true when there is no first responder inside this view, as nothing had to resign.
    if (!fr || !fr->isDescendantOfView(self())) return true;
    // The forcing flag is set only around this one resign, then always cleared.
    setForcingResign(force);
    const bool resigned = fr->resignFirstResponder();
    setForcingResign(false);
    return resigned;
}

// ---- layout

void UIView::setNeedsLayout() {
    // Not yet held by a Ref (still being made): the first layout comes with the first frame.
    std::weak_ptr<NSObject> weak = weak_from_this();
    // Coalesces requests: only one call is posted until layoutIfNeeded clears the flag. During
    // construction no Ref exists yet, so nothing is posted and the flag stays clear.
    if (layoutPending_ || weak.expired()) return;
    layoutPending_ = true;
    dispatch_async_main([weak] {
        if (auto v = std::static_pointer_cast<UIView>(weak.lock())) v->layoutIfNeeded();
    });
}

void UIView::layoutIfNeeded() {
    if (!layoutPending_) return;
    // The flag is cleared before layoutSubviews, so a setNeedsLayout made inside it posts another
    // pass instead of being lost.
    layoutPending_ = false;
    layoutSubviews();
    // Recursion over a copy reaches every subview, but only subviews with a pending request do any
    // work.
    for (const auto& sub : std::vector<Ref<UIView>>(subviews_)) sub->layoutIfNeeded();
}

void UIView::setNeedsDisplay() {
    if (widget_) widget_->update();
}

// By default a view fits its current size, so sizeToFit changes nothing unless a subclass
// overrides this.
CGSize UIView::sizeThatFits(CGSize) const { return bounds().size; }

// Keeps the frame's origin and replaces only its size.
void UIView::sizeToFit() {
    const CGSize s = sizeThatFits(bounds().size);
    CGRect f = frame();
    f.size = s;
    setFrame(f);
}

// ---- interface files

void UIView::takeInterfaceFileProperties() {
    // Geometry is taken from the widget first. Only properties the interface file actually set
    // (valid variants) override the view's state.
    if (!widget_) return;
    pullGeometryFromWidget();
    const QVariant bg = widget_->property("backgroundColor");
    if (bg.isValid()) {
        const QColor c = bg.value<QColor>();
        if (c.isValid()) setBackgroundColor(UIColor::colorWithQColor(c));
    }
    const QVariant tag = widget_->property("tag");
    if (tag.isValid()) tag_ = tag.toLongLong();
    const QVariant interaction = widget_->property("userInteractionEnabled");
    if (interaction.isValid()) setUserInteractionEnabled(interaction.toBool());
    const QVariant radius = widget_->property("cornerRadius");
    if (radius.isValid()) layer_->setCornerRadius(radius.toDouble());
    const QVariant clips = widget_->property("clipsToBounds");
    if (clips.isValid()) setClipsToBounds(clips.toBool());
    const QVariant hidden = widget_->property("hidden");
    if (hidden.isValid()) setHidden(hidden.toBool());
}

// A plain view has no delegate outlet, so nothing is connected.
bool UIView::connectDelegate(const id&) { return false; }

// ---- animations

void UIView::setAnimationsEnabled(bool enabled) { animationsEnabled = enabled; }
bool UIView::areAnimationsEnabled() { return animationsEnabled; }

void UIView::animateWithDuration(NSTimeInterval duration, std::function<void()> animations,
                                 std::function<void(bool)> completion) {
    // The platform runs a zero-length animation's completion at the start of the next
    // run-loop turn, never inside this call.
    if (!(duration > 0) || !animationsEnabled || activeCapture) {
        if (animations) animations();
        if (completion) dispatch_async_main([completion] { completion(true); });
        return;
    }
    Capture capture;
    activeCapture = &capture;
    if (animations) animations();
    activeCapture = nullptr;
    // Rounded to whole milliseconds: 0.25 s becomes 250.
    const int ms = static_cast<int>(std::lround(duration * 1000));
    for (const auto& [weak, from] : capture.moved) {
        auto view = std::static_pointer_cast<UIView>(weak.lock());
        if (!view || !view->widget_) continue;
        // A newer animation replaces a running one. Deleting it also drops its finished
        // connection, so its handler never runs.
        if (auto* running = view->geometryAnimation_.data()) {
            static_cast<QPropertyAnimation*>(running)->stop();
            delete running;
        }
        auto* anim = new QPropertyAnimation(view->widget_, "geometry", view->widget_);
        anim->setDuration(ms);
        anim->setStartValue(from);
        anim->setEndValue(view->lastApplied_);
        anim->setEasingCurve(QEasingCurve::InOutQuad);
        view->geometryAnimation_ = anim;
        const std::weak_ptr<NSObject> w = weak;
        QObject::connect(anim, &QPropertyAnimation::finished, anim, [w, anim] {
            auto v = std::static_pointer_cast<UIView>(w.lock());
            if (!v) return;
            v->geometryAnimation_ = nullptr;
            anim->deleteLater();
            v->applying_ = true;
            if (v->widget_) v->widget_->setGeometry(v->lastApplied_);
            v->applying_ = false;
        });
        // applyGeometry already moved the widget to its end rect, so it is put back at the start
        // rect under applying_ before the animation begins.
        view->applying_ = true;
        view->widget_->setGeometry(from);
        view->applying_ = false;
        anim->start();
    }
    // The completion is posted after the duration and always reports true, whether or not the
    // animations ran to their end.
    if (completion) dispatch_after_main(duration, [completion] { completion(true); });
}
