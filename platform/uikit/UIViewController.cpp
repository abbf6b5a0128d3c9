#include "UIViewController.h"

#include "UINavigationController.h"
#include "UINib.h"
#include "UIScreen.h"

#include <QFile>

#include <algorithm>

UIViewController::~UIViewController() {
    if (view_) view_->setOwningController(nullptr);
}

Ref<NSString> UIViewController::nibName() const { return nibName_ ? nibName_ : NSStr(className()); }

Ref<UIView> UIViewController::view() {
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        loading_ = false;
        if (!view_) setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(const Ref<UIView>& view) {
    if (view_ == view) return;
    if (view_) view_->setOwningController(nullptr);
    view_ = view;
    if (view_) view_->setOwningController(self<UIViewController>());
}

void UIViewController::loadView() {
    const Ref<NSString> name = nibName();
    if (UINib::existsNibNamed(name)) {
        UINib::nibWithNibName(name)->instantiateWithOwner(shared_from_this(), nullptr);
        if (!view_)
            qWarning("%s: the interface file %s connects no view", qPrintable(className()),
                     qPrintable(name->qString()));
        return;
    }
    setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
}

void UIViewController::setTitle(const Ref<NSString>& title) {
    title_ = title;
    navigationItem()->setTitle(title);
}

Ref<UINavigationItem> UIViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_shared<UINavigationItem>(title_);
    return navigationItem_;
}

Ref<UIViewController> UIViewController::parentViewController() const {
    return std::static_pointer_cast<UIViewController>(parent_.lock());
}

Ref<UINavigationController> UIViewController::navigationController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p)) return nav;
    return nullptr;
}

void UIViewController::addChildViewController(const Ref<UIViewController>& child) {
    if (!child || child.get() == this) return;
    if (child->parentViewController().get() == this) return;
    child->removeFromParentViewController();
    child->willMoveToParentViewController(self<UIViewController>());
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void UIViewController::removeFromParentViewController() {
    auto parent = parentViewController();
    if (!parent) return;
    const auto keep = self<UIViewController>();
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    const auto keep = self<UIViewController>();
    transitionAnimated_ = animated;
    if (isAppearing) {
        view();  // a screen's view is loaded before it appears
        appearance_ = Appearance::Appearing;
        viewWillAppear(animated);
    } else {
        appearance_ = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    for (const auto& child : childrenSharingAppearance()) child->beginAppearanceTransition(isAppearing, animated);
}

void UIViewController::endAppearanceTransition() {
    const auto keep = self<UIViewController>();
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(transitionAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(transitionAnimated_);
    } else {
        return;
    }
    for (const auto& child : childrenSharingAppearance()) child->endAppearanceTransition();
}

void UIViewController::outletsAndActions(UIOutletActionTable& table) {
    UIResponder::outletsAndActions(table);
    table.outlet(QStringLiteral("view"), [this](const id& value) {
        auto view = as<UIView>(value);
        if (value && !view) return false;
        setView(view);
        return true;
    });
}

Ref<UIResponder> UIViewController::nextResponder() const {
    if (auto parent = parentViewController()) return parent;
    if (view_) return view_->superview();
    return nullptr;
}
