#pragma once
// The header of the home grid's first section, made from the interface file
// "HeaderCollectionReusableView": a share button (left) and a learn button (right). The home
// screen gives the buttons their actions each time it hands the header out.

#include "UICollectionReusableView.h"
#include "UIKit.h"

class HeaderCollectionReusableView : public UICollectionReusableView {
public:
    Ref<UIButton> rightBtn() const { return rightBtn_; }
    void setRightBtn(const Ref<UIButton>& button) { rightBtn_ = button; }
    Ref<UIButton> leftBtn() const { return leftBtn_; }
    void setLeftBtn(const Ref<UIButton>& button) { leftBtn_ = button; }

    void awakeFromNib() override {}
    void outletsAndActions(UIOutletActionTable& table) override;

private:
    Ref<UIButton> rightBtn_;
    Ref<UIButton> leftBtn_;
};
