#pragma once
// UIBarButtonItem: a button of a navigation bar, titled, of a system kind (drawn as the
// platform's glyph or word), or a custom view. Tapping it sends its action to its target,
// which it does not own.

#include "NSString.h"
#include "UIColor.h"
#include "UIResponder.h"

#include <functional>

class UIView;
class UIImage;

enum UIBarButtonItemStyle : NSInteger {
    UIBarButtonItemStylePlain = 0,
    UIBarButtonItemStyleBordered = 1,
    UIBarButtonItemStyleDone = 2,
};

enum UIBarButtonSystemItem : NSInteger {
    UIBarButtonSystemItemDone = 0,
    UIBarButtonSystemItemCancel = 1,
    UIBarButtonSystemItemEdit = 2,
    UIBarButtonSystemItemSave = 3,
    UIBarButtonSystemItemAdd = 4,
    UIBarButtonSystemItemFlexibleSpace = 5,
    UIBarButtonSystemItemFixedSpace = 6,
    UIBarButtonSystemItemCompose = 7,
    UIBarButtonSystemItemReply = 8,
    UIBarButtonSystemItemAction = 9,
    UIBarButtonSystemItemOrganize = 10,
    UIBarButtonSystemItemBookmarks = 11,
    UIBarButtonSystemItemSearch = 12,
    UIBarButtonSystemItemRefresh = 13,
    UIBarButtonSystemItemStop = 14,
    UIBarButtonSystemItemCamera = 15,
    UIBarButtonSystemItemTrash = 16,
    UIBarButtonSystemItemPlay = 17,
    UIBarButtonSystemItemPause = 18,
    UIBarButtonSystemItemRewind = 19,
    UIBarButtonSystemItemFastForward = 20,
    UIBarButtonSystemItemUndo = 21,
    UIBarButtonSystemItemRedo = 22,
    UIBarButtonSystemItemPageCurl = 23,
};

class UIBarButtonItem : public UIResponder {
public:
    UIBarButtonItem(const Ref<NSString>& title, UIBarButtonItemStyle style, const id& target, const SEL& action);
    UIBarButtonItem(UIBarButtonSystemItem systemItem, const id& target, const SEL& action);
    explicit UIBarButtonItem(const Ref<UIView>& customView);

    Ref<NSString> title() const { return title_; }
    void setTitle(const Ref<NSString>& title);
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style);
    // -1 for an item that is not of a system kind.
    NSInteger systemItem() const { return systemItem_; }
    id target() const { return target_.lock(); }
    void setTarget(const id& target) { target_ = target; }
    const SEL& action() const { return action_; }
    void setAction(const SEL& action) { action_ = action; }
    Ref<UIColor> tintColor() const { return tintColor_; }
    void setTintColor(const Ref<UIColor>& color);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    Ref<UIView> customView() const { return customView_; }

    // The title shown for a titled or worded system item; empty for a glyph.
    QString displayTitle() const;
    // The glyph of a system item, drawn in color; nil for items shown as words.
    Ref<UIImage> glyphImage(const Ref<UIColor>& color) const;
    // Sends the action as a tap does.
    void sendAction();
    void outletsAndActions(UIOutletActionTable& table) override;

    // Internal: the bar that shows the item redraws when it changes.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    void changed() {
        if (changed_) changed_();
    }
    Ref<NSString> title_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStylePlain;
    NSInteger systemItem_ = -1;
    std::weak_ptr<NSObject> target_;
    SEL action_;
    Ref<UIColor> tintColor_;
    bool enabled_ = true;
    Ref<UIView> customView_;
    std::function<void()> changed_;
};
