#pragma once
// UICollectionViewCell: a reusable view with selected and highlighted states and optional
// background views for them. The content view is made on first use (views made from an
// interface file usually keep their subviews directly on the cell).

#include "UICollectionReusableView.h"

class UICollectionViewCell : public UICollectionReusableView {
public:
    UICollectionViewCell() : UICollectionViewCell(CGRectZero) {}
    explicit UICollectionViewCell(CGRect frame) : UICollectionReusableView(frame) {}

    Ref<UIView> contentView();
    Ref<UIView> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const Ref<UIView>& view);
    Ref<UIView> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(const Ref<UIView>& view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    // Clears the selected and highlighted states, as the platform does.
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void updateBackgrounds();

    Ref<UIView> contentView_;
    Ref<UIView> backgroundView_;
    Ref<UIView> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};
