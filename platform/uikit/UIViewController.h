#pragma once
// UIViewController: a screen. Its view is made on first use: from the interface file named by
// nibName (by default the class's own name, ":/<ClassName>.ui"), else as a plain view; then
// viewDidLoad runs. Appearance calls go through one funnel (beginAppearanceTransition /
// endAppearanceTransition), so every container sends them in the same order.

#include "NSString.h"
#include "UINavigationItem.h"
#include "UIResponder.h"
#include "UIView.h"

#include <vector>

class UINavigationController;

class UIViewController : public UIResponder {
public:
    UIViewController() = default;
    // A nil name means the class's own name.
    explicit UIViewController(const Ref<NSString>& nibName) : nibName_(nibName) {}
    ~UIViewController() override;

    Ref<UIView> view();
    void setView(const Ref<UIView>& view);
    bool isViewLoaded() const { return view_ != nullptr; }
    // The interface file's name: the one given, else the class's name.
    Ref<NSString> nibName() const;

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void didReceiveMemoryWarning() {}

    Ref<NSString> title() const { return title_; }
    void setTitle(const Ref<NSString>& title);
    Ref<UINavigationItem> navigationItem();
    Ref<UINavigationController> navigationController() const;
    bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool adjusts) { adjustsInsets_ = adjusts; }

    Ref<UIViewController> parentViewController() const;
    const std::vector<Ref<UIViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const Ref<UIViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const Ref<UIViewController>& /*parent*/) {}
    virtual void didMoveToParentViewController(const Ref<UIViewController>& /*parent*/) {}

    // The appearance funnel: viewWillAppear:/viewWillDisappear: now, the did- form at the end.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }

    void outletsAndActions(UIOutletActionTable& table) override;
    Ref<UIResponder> nextResponder() const override;

protected:
    // Containers pass appearance on to the children that are on screen with them.
    virtual std::vector<Ref<UIViewController>> childrenSharingAppearance() const { return {}; }

private:
    Ref<NSString> nibName_;
    Ref<UIView> view_;
    Ref<NSString> title_;
    Ref<UINavigationItem> navigationItem_;
    std::weak_ptr<NSObject> parent_;
    std::vector<Ref<UIViewController>> children_;
    bool adjustsInsets_ = true;
    bool loading_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    bool transitionAnimated_ = false;
};
