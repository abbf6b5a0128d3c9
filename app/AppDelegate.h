#pragma once
// The application delegate: on launch it registers the share service, builds the only window
// with a navigation controller over the home screen and shows it; URLs opened into the
// application go straight to the share service.

#include "UIKit.h"

class AppDelegate : public UIResponder, public UIApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(const Ref<UIApplication>& application,
                                                  const Ref<NSDictionary>& launchOptions) override;
    bool applicationOpenURLSourceApplicationAnnotation(const Ref<UIApplication>& application, const Ref<NSURL>& url,
                                                       const Ref<NSString>& sourceApplication,
                                                       const id& annotation) override;

    Ref<UIWindow> window() const { return window_; }
    void setWindow(const Ref<UIWindow>& window) { window_ = window; }

private:
    Ref<UIWindow> window_;
};
