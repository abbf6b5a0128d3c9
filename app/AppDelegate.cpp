#include "AppDelegate.h"

#include "MainViewController.h"
#include "NSURL.h"
#include "ShareService.h"
#include "TTUmengManager.h"

bool AppDelegate::applicationDidFinishLaunchingWithOptions(const Ref<UIApplication>&, const Ref<NSDictionary>&) {
    // Every later share and URL hand-off relies on the registration, so it comes first.
    TTUmengManager::setUp();

    window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    // The home screen builds its own view: no interface file, no bar style set here.
    auto home = std::make_shared<MainViewController>();
    window_->setRootViewController(std::make_shared<UINavigationController>(home));
    window_->makeKeyAndVisible();
    return true;
}

bool AppDelegate::applicationOpenURLSourceApplicationAnnotation(const Ref<UIApplication>&, const Ref<NSURL>& url,
                                                                const Ref<NSString>&, const id&) {
    return ShareService::handleOpenURL(url ? url->absoluteString() : nullptr);
}
