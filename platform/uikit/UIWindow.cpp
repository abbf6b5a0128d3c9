#include "UIWindow.h"

#include "UIApplication.h"
#include "UIScreen.h"
#include "UIStatusBarWidget.h"
#include "UIViewController.h"
#include "UIViewWidget.h"

#include <QGuiApplication>

#include <algorithm>

UIWindow::UIWindow(CGRect frame) : UIView(frame) {
    QWidget* w = widget();
    w->setWindowTitle(QGuiApplication::applicationDisplayName());
    statusBar_ = new UIStatusBarWidget(w);
    statusBar_->show();
    setBackgroundColor(UIColor::blackColor());
    restack();
}

UIWindow::~UIWindow() {
    // Overlays belong to their layers; take them out before our widget (their parent) goes.
    for (const auto& o : overlays_)
        if (o) {
            o->hide();
            o->setParent(nullptr);
        }
}

QWidget* UIWindow::statusBarWidget() const { return statusBar_; }

void UIWindow::setRootViewController(const Ref<UIViewController>& controller) {
    if (controller == rootViewController_) return;
    const bool visible = widget()->isVisible();
    auto old = rootViewController_;
    if (old) {
        if (visible) old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        if (visible) old->endAppearanceTransition();
    }
    rootViewController_ = controller;
    if (!controller) return;
    if (visible) controller->beginAppearanceTransition(true, false);
    auto view = controller->view();
    CGRect b = bounds();
    b.origin = CGPointZero;
    view->setFrame(b);
    addSubview(view);
    if (visible) controller->endAppearanceTransition();
}

void UIWindow::makeKeyWindow() {
    auto app = UIApplication::sharedApplication();
    if (!registered_) {
        app->registerWindow(self<UIWindow>());
        registered_ = true;
    }
    app->setKeyWindow(self<UIWindow>());
}

void UIWindow::makeKeyAndVisible() {
    makeKeyWindow();
    QWidget* w = widget();
    const bool wasVisible = w->isVisible();
    const CGRect f = frame();
    w->setFixedSize(static_cast<int>(std::lround(f.size.width)), static_cast<int>(std::lround(f.size.height)));
    if (wasVisible) return;
    auto root = rootViewController_;
    if (root) root->beginAppearanceTransition(true, false);
    w->show();
    w->activateWindow();
    if (root) root->endAppearanceTransition();
}

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication()->keyWindow().get() == this; }

Ref<UIWindow> UIWindow::keyWindow() { return UIApplication::sharedApplication()->keyWindow(); }

void UIWindow::statusBarDidChange() {
    if (statusBar_) statusBar_->refresh();
}

void UIWindow::didAddSubview(const Ref<UIView>&) { restack(); }

void UIWindow::restack() {
    if (statusBar_) {
        statusBar_->setGeometry(0, 0, widget()->width(), static_cast<int>(kStatusBarHeight));
        statusBar_->raise();
    }
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [](const auto& o) { return o.isNull(); }),
                    overlays_.end());
    for (const auto& o : overlays_) {
        o->setGeometry(widget()->rect());
        o->raise();
    }
}

void UIWindow::presentOverlay(QWidget* overlay) {
    if (!overlay) return;
    removeOverlay(overlay);
    overlay->setParent(widget());
    overlays_.emplace_back(overlay);
    overlay->show();
    restack();
}

void UIWindow::removeOverlay(QWidget* overlay) {
    const auto it = std::find(overlays_.begin(), overlays_.end(), overlay);
    if (it == overlays_.end()) return;
    overlays_.erase(it);
    overlay->hide();
    overlay->setParent(nullptr);
}

std::vector<QWidget*> UIWindow::overlays() const {
    std::vector<QWidget*> out;
    for (const auto& o : overlays_)
        if (o) out.push_back(o);
    return out;
}

void UIWindow::presentOverlayInKeyWindow(QWidget* overlay) {
    if (!overlay) return;
    if (auto key = keyWindow()) {
        key->presentOverlay(overlay);
        return;
    }
    const CGRect b = UIScreen::mainScreen()->bounds();
    overlay->setParent(nullptr);
    overlay->setGeometry(0, 0, static_cast<int>(b.size.width), static_cast<int>(b.size.height));
    overlay->show();
}

void UIWindow::dismissOverlay(QWidget* overlay) {
    if (!overlay) return;
    for (const auto& w : UIApplication::sharedApplication()->windows()) {
        const auto list = w->overlays();
        if (std::find(list.begin(), list.end(), overlay) != list.end()) {
            w->removeOverlay(overlay);
            return;
        }
    }
    overlay->hide();
    overlay->setParent(nullptr);
}
