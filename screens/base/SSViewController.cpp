#include "SSViewController.h"

#include "MyCustomImage.h"
#include "ProgressIndicator.h"

void SSViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setAutomaticallyAdjustsScrollViewInsets(false);
    applyBlackBarStyle();
}

void SSViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    applyBlackBarStyle();
}

void SSViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    ProgressIndicator::dismiss();
}

void SSViewController::didReceiveMemoryWarning() { UIViewController::didReceiveMemoryWarning(); }

// Each step asks afresh for the navigation controller's bar: outside a navigation controller
// only the status-bar step has anything to act on.
void SSViewController::applyBlackBarStyle() {
    if (auto nav = navigationController())
        nav->navigationBar()->setBackgroundImage(MyCustomImage::imageWithColor(UIColor::blackColor()),
                                                 UIBarMetricsDefault);
    if (auto nav = navigationController()) nav->navigationBar()->setTintColor(UIColor::whiteColor());
    UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyleLightContent);
    if (auto nav = navigationController())
        nav->navigationBar()->setTitleTextAttributes(
            NSDictionary::dictionaryWithEntries({{NSForegroundColorAttributeName, UIColor::whiteColor()}}));
}
