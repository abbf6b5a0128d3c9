#pragma once
// The home grid's tile, made from the interface file "MenuCollectionViewCell": a coloured
// background, a picture and a text. It has no logic; the home screen sets all three on use.

#include "UICollectionViewCell.h"
#include "UIKit.h"

class MenuCollectionViewCell : public UICollectionViewCell {
public:
    Ref<UIImageView> iv() const { return iv_; }
    void setIv(const Ref<UIImageView>& iv) { iv_ = iv; }
    Ref<UILabel> lb() const { return lb_; }
    void setLb(const Ref<UILabel>& lb) { lb_ = lb; }
    Ref<UIView> bacView() const { return bacView_; }
    void setBacView(const Ref<UIView>& view) { bacView_ = view; }

    void awakeFromNib() override {}
    void outletsAndActions(UIOutletActionTable& table) override;

private:
    Ref<UIImageView> iv_;
    Ref<UILabel> lb_;
    Ref<UIView> bacView_;
};
