#include "UINavigationController.h"

#include "UIGestureRecognizer.h"
#include "UIScreen.h"
#include "UIViewWidget.h"
#include "UIWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {
constexpr CGFloat kTopBars = UIWindow::kStatusBarHeight + UINavigationBar::kHeight;
constexpr CGFloat kEdgeWidth = 20;  // how far from the left edge a back swipe may start
constexpr CGFloat kParallax = 0.3;  // the screen underneath moves this fraction of the width

// The controller's own view: lays out the bar and the top screen whenever it is resized.
class ContainerView : public UIView {
public:
    using UIView::UIView;
    std::function<void()> onLayout;
    void layoutSubviews() override {
        if (onLayout) onLayout();
    }
};

// The strip under the status bar, painted like the bar so the two read as one.
class BackdropWidget : public UIViewWidget<QWidget> {
public:
    std::weak_ptr<NSObject> bar;

protected:
    void paintContent(QPaintEvent*) override {
        if (auto b = std::static_pointer_cast<UINavigationBar>(bar.lock())) {
            QPainter p(this);
            b->paintBarBackground(p, QRectF(rect()));
        }
    }
};

class BackdropView : public UIView {
public:
    BackdropView() : UIView(new BackdropWidget()) {}
    void setBar(const Ref<UINavigationBar>& bar) { static_cast<BackdropWidget*>(widget())->bar = bar; }
};

// Watches presses in the controller's view for a drag that starts at the left edge.
class EdgeSwipeFilter : public QObject {
public:
    EdgeSwipeFilter(UINavigationController* nav, QWidget* area) : nav_(nav), area_(area) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        // Presses reach the deepest widget under the finger, or the window itself when sent to it.
        auto* target = qobject_cast<QWidget*>(watched);
        if (!target || !area_ || !area_->isVisible() || target->window() != area_->window()) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF p = area_->mapFromGlobal(target->mapToGlobal(mouse->position()));
        if (type == QEvent::MouseButtonPress && !area_->rect().contains(p.toPoint())) return false;
        const auto recognizer = nav_->interactivePopGestureRecognizer();
        if (type == QEvent::MouseButtonPress) {
            tracking_ = recognizer->isEnabled() && p.x() <= kEdgeWidth && p.y() >= kTopBars &&
                        nav_->viewControllers().size() >= 2 && !nav_->isTransitioning();
            began_ = false;
            start_ = p;
            return false;
        }
        if (!tracking_) return false;
        const qreal dx = p.x() - start_.x();
        if (type == QEvent::MouseMove) {
            if (!began_ && dx > 8) began_ = nav_->beginInteractivePop();
            if (began_) nav_->updateInteractivePop(std::clamp(dx / area_->width(), 0.0, 1.0));
            return began_;
        }
        tracking_ = false;
        if (!began_) return false;
        began_ = false;
        if (dx / area_->width() > 0.5)
            nav_->finishInteractivePop();
        else
            nav_->cancelInteractivePop();
        return true;
    }

private:
    UINavigationController* nav_;
    QPointer<QWidget> area_;
    QPointF start_;
    bool tracking_ = false;
    bool began_ = false;
};
}  // namespace

UINavigationController::UINavigationController(const Ref<UIViewController>& rootViewController) {
    bar_ = std::make_shared<UINavigationBar>();
    edgePan_ = std::make_shared<UIGestureRecognizer>();
    pendingRoot_ = rootViewController;
}

void UINavigationController::adoptRoot() const {
    if (!pendingRoot_ || weak_from_this().expired()) return;
    auto root = std::move(pendingRoot_);
    pendingRoot_.reset();
    const_cast<UINavigationController*>(this)->addChildViewController(root);
}

const std::vector<Ref<UIViewController>>& UINavigationController::viewControllers() const {
    adoptRoot();
    return childViewControllers();
}

UINavigationController::~UINavigationController() {
    if (transition_.animation) delete transition_.animation.data();
    if (edgeFilter_) qApp->removeEventFilter(edgeFilter_.get());
}

Ref<UINavigationBar> UINavigationController::navigationBar() {
    syncBarItems();
    return bar_;
}

Ref<UIGestureRecognizer> UINavigationController::interactivePopGestureRecognizer() { return edgePan_; }

Ref<UIViewController> UINavigationController::topViewController() const {
    const auto& stack = viewControllers();
    return stack.empty() ? nullptr : stack.back();
}

std::vector<Ref<UIViewController>> UINavigationController::childrenSharingAppearance() const {
    if (transition_.active) return {};
    if (auto top = topViewController()) return {top};
    return {};
}

bool UINavigationController::onScreen() const {
    return appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
}

void UINavigationController::loadView() {
    auto container = std::make_shared<ContainerView>(UIScreen::mainScreen()->bounds());
    container->setBackgroundColor(UIColor::whiteColor());
    std::weak_ptr<NSObject> weak = weak_from_this();
    container->onLayout = [weak] {
        if (auto nav = std::static_pointer_cast<UINavigationController>(weak.lock())) nav->layoutContainer();
    };
    setView(container);
    auto backdrop = std::make_shared<BackdropView>();
    backdrop->setBar(bar_);
    backdrop_ = backdrop;
    std::weak_ptr<NSObject> weakBackdrop = backdrop_;
    bar_->setBackdropChanged([weakBackdrop] {
        if (auto b = std::static_pointer_cast<UIView>(weakBackdrop.lock())) b->setNeedsDisplay();
    });
    bar_->setBackAction([weak] {
        if (auto nav = std::static_pointer_cast<UINavigationController>(weak.lock()))
            nav->popViewControllerAnimated(true);
    });
    if (auto top = topViewController()) installView(top);
    container->addSubview(backdrop_);
    container->addSubview(bar_);
    syncBarItems();
    layoutContainer();
    edgeFilter_ = std::make_unique<EdgeSwipeFilter>(this, container->widget());
    qApp->installEventFilter(edgeFilter_.get());
}

void UINavigationController::layoutContainer() {
    if (!isViewLoaded()) return;
    const CGRect b = view()->bounds();
    backdrop_->setFrame(CGRectMake(0, 0, b.size.width, UIWindow::kStatusBarHeight));
    bar_->setFrame(CGRectMake(0, UIWindow::kStatusBarHeight, b.size.width, UINavigationBar::kHeight));
    backdrop_->setHidden(barHidden_);
    bar_->setHidden(barHidden_);
    if (transition_.active) {
        placeForProgress(transition_.progress);
    } else if (auto top = topViewController(); top && top->isViewLoaded()) {
        top->view()->setFrame(contentFrame());
    }
}

CGRect UINavigationController::contentFrame() {
    const CGRect b = view()->bounds();
    if (barHidden_) return CGRectMake(0, 0, b.size.width, b.size.height);
    return CGRectMake(0, kTopBars, b.size.width, std::max(0.0, b.size.height - kTopBars));
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    layoutContainer();
}

void UINavigationController::syncBarItems() {
    std::vector<Ref<UINavigationItem>> items;
    for (const auto& c : viewControllers()) items.push_back(c->navigationItem());
    if (items != bar_->items()) bar_->setItems(items, false);
}

void UINavigationController::installView(const Ref<UIViewController>& controller) {
    auto v = controller->view();
    v->setFrame(contentFrame());
    auto container = view();
    // Screens lie under the bar and its backdrop.
    NSInteger index = 0;
    const auto& subs = container->subviews();
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (subs[i] != backdrop_ && subs[i] != bar_ && subs[i] != v) index = static_cast<NSInteger>(i) + 1;
    if (v->superview() == container) return;
    container->insertSubviewAtIndex(v, index);
}

void UINavigationController::pushViewController(const Ref<UIViewController>& controller, bool animated) {
    if (!controller) return;
    const auto& stack = viewControllers();
    if (std::find(stack.begin(), stack.end(), controller) != stack.end()) {
        qWarning("UINavigationController: a screen that is already on the stack cannot be pushed again");
        return;
    }
    finishRunningTransition();
    const auto from = topViewController();
    addChildViewController(controller);
    if (!isViewLoaded()) {
        controller->didMoveToParentViewController(self<UIViewController>());
        return;
    }
    syncBarItems();
    startTransition(true, from, controller, {}, animated);
}

Ref<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    finishRunningTransition();
    if (viewControllers().size() < 2) return nullptr;
    const auto from = topViewController();
    from->willMoveToParentViewController(nullptr);
    from->removeFromParentViewController();
    if (!isViewLoaded()) return from;
    syncBarItems();
    startTransition(false, from, topViewController(), {}, animated);
    return from;
}

std::vector<Ref<UIViewController>> UINavigationController::popToViewController(const Ref<UIViewController>& target,
                                                                               bool animated) {
    finishRunningTransition();
    const auto stack = viewControllers();
    const auto it = std::find(stack.begin(), stack.end(), target);
    if (it == stack.end() || *it == stack.back()) return {};
    std::vector<Ref<UIViewController>> popped(it + 1, stack.end());
    for (const auto& c : popped) {
        c->willMoveToParentViewController(nullptr);
        c->removeFromParentViewController();
    }
    if (!isViewLoaded()) return popped;
    syncBarItems();
    std::vector<Ref<UIViewController>> unseen(popped.begin(), popped.end() - 1);
    startTransition(false, popped.back(), target, unseen, animated);
    return popped;
}

std::vector<Ref<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    if (viewControllers().empty()) return {};
    return popToViewController(viewControllers().front(), animated);
}

void UINavigationController::setViewControllers(const std::vector<Ref<UIViewController>>& controllers, bool animated) {
    finishRunningTransition();
    const auto oldTop = topViewController();
    for (const auto& c : std::vector<Ref<UIViewController>>(viewControllers()))
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
            c->willMoveToParentViewController(nullptr);
            c->removeFromParentViewController();
        }
    // Re-add in the new order; the child list is the stack.
    for (const auto& c : std::vector<Ref<UIViewController>>(viewControllers())) c->removeFromParentViewController();
    for (const auto& c : controllers)
        if (c) addChildViewController(c);
    if (!isViewLoaded()) return;
    syncBarItems();
    const auto newTop = topViewController();
    if (newTop == oldTop) return;
    const bool push = !oldTop || std::find(controllers.begin(), controllers.end(), oldTop) != controllers.end();
    startTransition(push, oldTop, newTop, {}, animated);
}

void UINavigationController::startTransition(bool push, Ref<UIViewController> from, Ref<UIViewController> to,
                                             std::vector<Ref<UIViewController>> removed, bool animated) {
    const bool visible = onScreen();
    animated = animated && visible && UIView::areAnimationsEnabled();
    if (to) {
        to->view();
        installView(to);
        if (push && from && from->isViewLoaded()) view()->bringSubviewToFront(to->view());
        if (!push && from && from->isViewLoaded() && from->view()->superview() == view())
            view()->bringSubviewToFront(from->view());
        view()->bringSubviewToFront(backdrop_);
        view()->bringSubviewToFront(bar_);
    }
    for (const auto& r : removed)
        if (r->isViewLoaded()) r->view()->removeFromSuperview();
    transition_ = Transition{};
    transition_.active = true;
    transition_.push = push;
    transition_.from = from;
    transition_.to = to;
    transition_.removed = std::move(removed);
    if (visible) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    // The calls above may have started another transition (a screen pushing in viewWillAppear:).
    if (!transition_.active || transition_.to != to) return;
    if (!animated) {
        completeTransition();
        return;
    }
    auto* anim = new QVariantAnimation(view()->widget());
    anim->setDuration(static_cast<int>(kTransitionDuration * 1000));
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(anim, &QVariantAnimation::valueChanged, anim,
                     [this](const QVariant& v) { placeForProgress(v.toDouble()); });
    QObject::connect(anim, &QVariantAnimation::finished, anim, [this] { completeTransition(); });
    transition_.animation = anim;
    placeForProgress(0);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void UINavigationController::placeForProgress(CGFloat p) {
    transition_.progress = p;
    const CGRect content = contentFrame();
    const CGFloat w = content.size.width;
    const auto put = [&](const Ref<UIViewController>& c, CGFloat x) {
        if (c && c->isViewLoaded()) c->view()->setFrame(CGRectOffset(content, x, 0));
    };
    if (transition_.push) {
        put(transition_.to, w * (1 - p));
        put(transition_.from, -kParallax * w * p);
    } else {
        put(transition_.from, w * p);
        put(transition_.to, -kParallax * w * (1 - p));
    }
}

void UINavigationController::completeTransition() {
    if (!transition_.active) return;
    Transition t = std::move(transition_);
    transition_ = Transition{};
    if (t.animation) {
        QObject::disconnect(t.animation, nullptr, nullptr, nullptr);
        t.animation->stop();
    }
    const bool visible = onScreen();
    if (t.from && t.from->isViewLoaded()) {
        t.from->view()->removeFromSuperview();
        t.from->view()->setFrame(contentFrame());
    }
    if (t.to && t.to->isViewLoaded()) t.to->view()->setFrame(contentFrame());
    if (visible) {
        if (t.from) t.from->endAppearanceTransition();
        if (t.to) t.to->endAppearanceTransition();
    }
    if (t.push && t.to) t.to->didMoveToParentViewController(self<UIViewController>());
}

void UINavigationController::finishRunningTransition() {
    if (!transition_.active) return;
    if (transition_.interactive)
        cancelInteractivePop();
    else
        completeTransition();
}

bool UINavigationController::beginInteractivePop() {
    if (transition_.active || viewControllers().size() < 2 || !isViewLoaded() || !edgePan_->isEnabled()) return false;
    const auto& stack = viewControllers();
    const auto from = stack.back();
    const auto to = stack[stack.size() - 2];
    to->view();
    installView(to);
    view()->bringSubviewToFront(from->view());
    view()->bringSubviewToFront(backdrop_);
    view()->bringSubviewToFront(bar_);
    transition_ = Transition{};
    transition_.active = true;
    transition_.interactive = true;
    transition_.push = false;
    transition_.from = from;
    transition_.to = to;
    if (onScreen()) {
        from->beginAppearanceTransition(false, true);
        to->beginAppearanceTransition(true, true);
    }
    placeForProgress(0);
    return true;
}

void UINavigationController::updateInteractivePop(CGFloat progress) {
    if (!transition_.active || !transition_.interactive) return;
    placeForProgress(std::clamp(progress, 0.0, 1.0));
}

void UINavigationController::finishInteractivePop() {
    if (!transition_.active || !transition_.interactive) return;
    const auto from = transition_.from;
    from->willMoveToParentViewController(nullptr);
    from->removeFromParentViewController();
    syncBarItems();
    completeTransition();
}

void UINavigationController::cancelInteractivePop() {
    if (!transition_.active || !transition_.interactive) return;
    Transition t = std::move(transition_);
    transition_ = Transition{};
    // The screen that was leaving stays; the one underneath goes back under it.
    if (t.to && t.to->isViewLoaded()) t.to->view()->removeFromSuperview();
    if (t.from && t.from->isViewLoaded()) t.from->view()->setFrame(contentFrame());
    if (onScreen()) {
        t.from->beginAppearanceTransition(true, true);
        t.to->beginAppearanceTransition(false, true);
        t.from->endAppearanceTransition();
        t.to->endAppearanceTransition();
    }
}
