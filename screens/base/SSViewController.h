#pragma once
// The base screen of the pages the home screen pushes: a black navigation bar with white
// buttons and title and the light status bar whenever the screen loads or comes on screen, and
// no progress indicator left behind when it leaves the screen.

#include "UIKit.h"

class SSViewController : public UIViewController {
public:
    using UIViewController::UIViewController;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

private:
    void applyBlackBarStyle();
};
