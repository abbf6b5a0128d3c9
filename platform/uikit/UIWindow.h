#pragma once
// UIWindow: one top-level Qt window the size of the screen. It draws the status bar (20 points:
// carrier, clock, network-activity indicator, battery; dark or light content by the
// application's status-bar style) over its root view controller's view, and hosts overlays:
// alerts, the progress indicator, sheets and prompts of other platform layers, so that a
// screenshot of the window shows everything a phone would.

#include "UIView.h"

#include <QPointer>

#include <vector>

class UIViewController;
class UIStatusBarWidget;

class UIWindow : public UIView {
public:
    UIWindow() : UIWindow(CGRectZero) {}
    explicit UIWindow(CGRect frame);
    ~UIWindow() override;

    static constexpr CGFloat kStatusBarHeight = 20;

    Ref<UIViewController> rootViewController() const { return rootViewController_; }
    void setRootViewController(const Ref<UIViewController>& controller);
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    static Ref<UIWindow> keyWindow();

    // ---- overlays (platform hooks for other layers)
    // Puts overlay over everything in the window, the status bar included, filling the window;
    // a later overlay lies above an earlier one. The window becomes the widget's parent (and
    // deletes it if the window goes first); removeOverlay gives it back without deleting it.
    void presentOverlay(QWidget* overlay);
    void removeOverlay(QWidget* overlay);
    std::vector<QWidget*> overlays() const;
    // presentOverlay on the key window; with no key window the overlay becomes a window of
    // its own the size of the screen, so it is never lost.
    static void presentOverlayInKeyWindow(QWidget* overlay);
    // Takes overlay out of whichever window shows it.
    static void dismissOverlay(QWidget* overlay);

    // Internal: the application's status-bar settings changed.
    void statusBarDidChange();
    QWidget* statusBarWidget() const;

protected:
    void didAddSubview(const Ref<UIView>& subview) override;

private:
    void restack();
    Ref<UIViewController> rootViewController_;
    QPointer<UIStatusBarWidget> statusBar_;
    std::vector<QPointer<QWidget>> overlays_;
    bool registered_ = false;
};
