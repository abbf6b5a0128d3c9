#pragma once
// UINavigationController: a stack of screens under a navigation bar. The stack is the
// controller's child list. The bar (44 points) sits under the status bar; the top screen's
// view fills the rest of the window below it. (Every bar here is laid out as opaque: the
// screens' views never extend under it.)
//
// Push and pop call, in the platform's order: viewWillDisappear: of the old top,
// viewWillAppear: of the new, and after the transition viewDidDisappear: and viewDidAppear:.
// Without animation (or with UIView animations switched off) the transition ends before the
// call returns; with it, 0.35 s later. A transition started while another runs finishes the
// running one first. The back swipe (a drag from the left edge) is an interactive pop that can
// be finished or abandoned; abandoning it gives the platform's calls: the top screen's
// viewWillAppear: and viewDidAppear:, the screen under it viewWillDisappear: and
// viewDidDisappear:.

#include "UINavigationBar.h"
#include "UIViewController.h"

#include <QPointer>

class QVariantAnimation;
class UIGestureRecognizer;

class UINavigationController : public UIViewController {
public:
    explicit UINavigationController(const Ref<UIViewController>& rootViewController);
    ~UINavigationController() override;

    static constexpr NSTimeInterval kTransitionDuration = 0.35;

    void pushViewController(const Ref<UIViewController>& controller, bool animated);
    Ref<UIViewController> popViewControllerAnimated(bool animated);
    std::vector<Ref<UIViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<Ref<UIViewController>> popToViewController(const Ref<UIViewController>& controller, bool animated);
    void setViewControllers(const std::vector<Ref<UIViewController>>& controllers, bool animated);
    const std::vector<Ref<UIViewController>>& viewControllers() const;
    Ref<UIViewController> topViewController() const;
    Ref<UIViewController> visibleViewController() const { return topViewController(); }

    Ref<UINavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);
    Ref<UIGestureRecognizer> interactivePopGestureRecognizer();

    // The back swipe, step by step (the edge gesture drives these; tests may too).
    bool beginInteractivePop();
    void updateInteractivePop(CGFloat progress);  // 0: not moved, 1: the top screen is gone
    void finishInteractivePop();
    void cancelInteractivePop();
    bool isTransitioning() const { return transition_.active; }

    void loadView() override;

protected:
    std::vector<Ref<UIViewController>> childrenSharingAppearance() const override;

private:
    struct Transition {
        bool active = false;
        bool interactive = false;
        bool push = false;
        Ref<UIViewController> from;                  // leaving
        Ref<UIViewController> to;                    // arriving
        std::vector<Ref<UIViewController>> removed;  // popped without being seen
        QPointer<QVariantAnimation> animation;
        CGFloat progress = 0;
    };

    // The root given to the constructor joins the stack once the controller is held by a Ref.
    void adoptRoot() const;
    bool onScreen() const;
    CGRect contentFrame();
    void installView(const Ref<UIViewController>& controller);
    void syncBarItems();
    void startTransition(bool push, Ref<UIViewController> from, Ref<UIViewController> to,
                         std::vector<Ref<UIViewController>> removed, bool animated);
    void placeForProgress(CGFloat progress);
    void completeTransition();
    void finishRunningTransition();
    void layoutContainer();

    mutable Ref<UIViewController> pendingRoot_;
    Ref<UINavigationBar> bar_;
    Ref<UIView> backdrop_;
    Ref<UIGestureRecognizer> edgePan_;
    std::unique_ptr<QObject> edgeFilter_;
    Transition transition_;
    bool barHidden_ = false;
};
