/*
 * Keeps a cell's background views and content view stacked in that order and sized to the cell's
 * bounds, and shows the selected background only while the cell is selected or highlighted. The
 * content view is made on first request. Setting a background view replaces and removes the old
 * one. Each state change, including prepareForReuse, ends in updateBackgrounds.
 */
#include "UICollectionViewCell.h"

Ref<UIView> UICollectionViewCell::contentView() {
    if (!contentView_) {
        contentView_ = std::make_shared<UIView>(bounds());
        contentView_->setBackgroundColor(UIColor::clearColor());
        // Below every subview the cell already has, above the background views.
        NSInteger index = 0;
        // Backgrounds are always inserted at index 0 or 1, so counting them gives the first slot
        // above them; with both present the content view goes in at index 2.
        for (const auto& sub : subviews())
            if (sub == backgroundView_ || sub == selectedBackgroundView_) ++index;
        insertSubviewAtIndex(contentView_, index);
    }
    return contentView_;
}

void UICollectionViewCell::setBackgroundView(const Ref<UIView>& view) {
    if (backgroundView_ == view) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    if (view) {
        view->setFrame(bounds());
        insertSubviewAtIndex(view, 0);
    }
    updateBackgrounds();
}

void UICollectionViewCell::setSelectedBackgroundView(const Ref<UIView>& view) {
    if (selectedBackgroundView_ == view) return;
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = view;
    if (view) {
        view->setFrame(bounds());
        // With a plain background present it sits just above it at index 1, keeping the selected
        // background over the plain one.
        insertSubviewAtIndex(view, backgroundView_ ? 1 : 0);
    }
    updateBackgrounds();
}

void UICollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    updateBackgrounds();
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateBackgrounds();
}

void UICollectionViewCell::prepareForReuse() {
    UICollectionReusableView::prepareForReuse();
    selected_ = false;
    highlighted_ = false;
    updateBackgrounds();
}

void UICollectionViewCell::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    // Origin zero because child frames are in the cell's own coordinates, whatever the bounds
    // origin is.
    const CGRect whole = CGRectMake(0, 0, bounds().size.width, bounds().size.height);
    for (const auto& view : {contentView_, backgroundView_, selectedBackgroundView_})
        if (view) view->setFrame(whole);
}

void UICollectionViewCell::updateBackgrounds() {
    // The plain background view is never hidden here; only the selected one follows the state.
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}
