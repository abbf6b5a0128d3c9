#pragma once
// UINavigationItem: what a navigation bar shows for one screen.

#include "UIBarButtonItem.h"
#include "UIView.h"

#include <functional>

class UINavigationItem : public NSObject {
public:
    UINavigationItem() = default;
    explicit UINavigationItem(const Ref<NSString>& title) : title_(title) {}

    Ref<NSString> title() const { return title_; }
    void setTitle(const Ref<NSString>& title);
    // Shown in place of the title when set.
    Ref<UIView> titleView() const { return titleView_; }
    void setTitleView(const Ref<UIView>& view);
    // The back button that the next screen's bar shows while this item is under it.
    Ref<UIBarButtonItem> backBarButtonItem() const { return backBarButtonItem_; }
    void setBackBarButtonItem(const Ref<UIBarButtonItem>& item);
    Ref<UIBarButtonItem> leftBarButtonItem() const { return leftBarButtonItem_; }
    void setLeftBarButtonItem(const Ref<UIBarButtonItem>& item) { setLeftBarButtonItem(item, false); }
    void setLeftBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated);
    Ref<UIBarButtonItem> rightBarButtonItem() const { return rightBarButtonItem_; }
    void setRightBarButtonItem(const Ref<UIBarButtonItem>& item) { setRightBarButtonItem(item, false); }
    void setRightBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides);

    // Internal: the bar showing the item redraws when it changes.
    void setChangeHandler(std::function<void()> handler);

    QString className() const override { return QStringLiteral("UINavigationItem"); }

private:
    void changed() {
        if (changed_) changed_();
    }
    Ref<NSString> title_;
    Ref<UIView> titleView_;
    Ref<UIBarButtonItem> backBarButtonItem_;
    Ref<UIBarButtonItem> leftBarButtonItem_;
    Ref<UIBarButtonItem> rightBarButtonItem_;
    bool hidesBackButton_ = false;
    std::function<void()> changed_;
};
