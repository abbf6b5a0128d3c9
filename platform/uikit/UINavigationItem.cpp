/*
 * Each setter stores its value and then runs the change handler, if one is set, so the bar showing
 * the item redraws. The animated flag of the left and right button setters is ignored.
 */
#include "UINavigationItem.h"

void UINavigationItem::setTitle(const Ref<NSString>& title) {
    title_ = title;
    changed();
}
void UINavigationItem::setTitleView(const Ref<UIView>& view) {
    titleView_ = view;
    changed();
}
void UINavigationItem::setBackBarButtonItem(const Ref<UIBarButtonItem>& item) {
    backBarButtonItem_ = item;
    changed();
}
void UINavigationItem::setLeftBarButtonItem(const Ref<UIBarButtonItem>& item, bool) {
    leftBarButtonItem_ = item;
    changed();
}
void UINavigationItem::setRightBarButtonItem(const Ref<UIBarButtonItem>& item, bool) {
    rightBarButtonItem_ = item;
    changed();
}
void UINavigationItem::setHidesBackButton(bool hides) {
    hidesBackButton_ = hides;
    changed();
}

// The handler is also handed to whichever back, left and right button items are set now. The
// setters above do not pass it on to a button set later.
void UINavigationItem::setChangeHandler(std::function<void()> handler) {
    changed_ = std::move(handler);
    for (const auto& item : {backBarButtonItem_, leftBarButtonItem_, rightBarButtonItem_})
        if (item) item->setChangeHandler(changed_);
}
