#pragma once
// The wallet look-alike page: whatever amount the user types into the alert that opens on
// every appearance (and on every tap of the page) is shown as money in the label. The title
// view comes from the interface file "YuETitleView"; "零钱明细" on the right does nothing.

#include "SSViewController.h"
#include "UIKit.h"

class YuEViewController : public SSViewController, public UIAlertViewDelegate {
public:
    YuEViewController() = default;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Asks for the amount.
    void goTap();
    // The right bar button's action: nothing.
    void goback();
    void alertViewDidDismissWithButtonIndex(const Ref<UIAlertView>& alertView, NSInteger buttonIndex) override;

    Ref<UIImageView> iv() const { return iv_; }
    void setIv(const Ref<UIImageView>& iv) { iv_ = iv; }
    Ref<UILabel> lb() const { return lb_; }
    void setLb(const Ref<UILabel>& lb) { lb_ = lb; }

    void outletsAndActions(UIOutletActionTable& table) override;

private:
    Ref<UIImageView> iv_;
    Ref<UILabel> lb_;
};
