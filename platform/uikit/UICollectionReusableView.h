#pragma once
// UICollectionReusableView: a view that a collection view places from its layout and hands
// out again under the same reuse identifier once it has scrolled out of sight.

#include "NSString.h"
#include "UIView.h"

class UICollectionViewLayoutAttributes;

class UICollectionReusableView : public UIView {
public:
    UICollectionReusableView() : UICollectionReusableView(CGRectZero) {}
    explicit UICollectionReusableView(CGRect frame) : UIView(frame) {}

    Ref<NSString> reuseIdentifier() const { return reuseIdentifier_; }
    // Called just before the collection view hands the view out again.
    virtual void prepareForReuse() {}
    virtual void applyLayoutAttributes(const Ref<UICollectionViewLayoutAttributes>& /*attributes*/) {}

    // ---- platform hook: set by the collection view when it makes the view
    void setReuseIdentifier(const Ref<NSString>& identifier) { reuseIdentifier_ = identifier; }

protected:
    UICollectionReusableView(QWidget* widget, CGRect frame) : UIView(widget, frame) {}

private:
    Ref<NSString> reuseIdentifier_;
};
