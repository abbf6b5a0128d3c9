#pragma once
// UIApplication, its delegate, and UIApplicationMain.

#include "NSDictionary.h"
#include "NSObject.h"
#include "NSString.h"
#include "UIResponder.h"

#include <vector>

class NSURL;
class UIApplication;
class UIWindow;

enum UIStatusBarStyle : NSInteger {
    UIStatusBarStyleDefault = 0,       // dark content
    UIStatusBarStyleLightContent = 1,  // light content
};

// Optional operations have the platform's defaults.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunchingWithOptions(const Ref<UIApplication>& /*application*/,
                                                          const Ref<NSDictionary>& /*launchOptions*/) {
        return true;
    }
    // A URL another application opened into this one; the answer tells whether it was handled.
    virtual bool applicationOpenURLSourceApplicationAnnotation(const Ref<UIApplication>& /*application*/,
                                                               const Ref<NSURL>& /*url*/,
                                                               const Ref<NSString>& /*sourceApplication*/,
                                                               const id& /*annotation*/) {
        return false;
    }
    virtual void applicationDidBecomeActive(const Ref<UIApplication>& /*application*/) {}
    virtual void applicationWillResignActive(const Ref<UIApplication>& /*application*/) {}
    virtual void applicationWillTerminate(const Ref<UIApplication>& /*application*/) {}
};

class UIApplication : public UIResponder {
public:
    static Ref<UIApplication> sharedApplication();

    // The delegate is owned by the application for the whole run, as UIApplicationMain makes it.
    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(UIStatusBarStyle style) { setStatusBarStyle(style, false); }
    void setStatusBarStyle(UIStatusBarStyle style, bool animated);
    bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool visible);

    Ref<UIWindow> keyWindow() const;
    std::vector<Ref<UIWindow>> windows() const;

    // Sends action to target with sender; a nil target means the first object up the responder
    // chain from the first responder that answers the action. False when nothing received it.
    bool sendAction(const SEL& action, const id& target, const id& sender);

    // Internal: windows register themselves and hear of status-bar changes.
    void registerWindow(const Ref<UIWindow>& window);
    void setKeyWindow(const Ref<UIWindow>& window);

private:
    void statusBarChanged();

    std::shared_ptr<UIApplicationDelegate> delegate_;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyleDefault;
    bool networkActivityIndicatorVisible_ = false;
    std::weak_ptr<NSObject> keyWindow_;
    std::vector<std::weak_ptr<NSObject>> windows_;
};

// Starts the application: makes the Qt application object when there is none, the shared
// UIApplication and the delegate of the class named delegateClassName (registered with
// NSStringFromClass<T>()), tells the delegate that launching has finished, and runs the main
// run loop. Returns the loop's exit status. principalClassName must be nil (only UIApplication
// itself is offered).
int UIApplicationMain(int argc, char* argv[], const Ref<NSString>& principalClassName,
                      const Ref<NSString>& delegateClassName);
