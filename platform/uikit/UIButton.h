#pragma once
// UIButton: per-state titles, title colours, images and background images, with the
// platform's fallback to the normal state's value. The background image is stretched over the
// whole button (so a 1-by-1 image fills it); the title is drawn by titleLabel.

#include "UIControl.h"
#include "UIImage.h"
#include "UILabel.h"

#include <map>

enum UIButtonType : NSInteger {
    UIButtonTypeCustom = 0,
    UIButtonTypeSystem = 1,
    UIButtonTypeDetailDisclosure = 2,
    UIButtonTypeInfoLight = 3,
    UIButtonTypeInfoDark = 4,
    UIButtonTypeContactAdd = 5,
    UIButtonTypeRoundedRect = UIButtonTypeSystem,
};

class UIButton : public UIControl {
public:
    UIButton() : UIButton(CGRectZero) {}
    explicit UIButton(CGRect frame);  // a custom button, like initWithFrame:
    static Ref<UIButton> buttonWithType(UIButtonType type);

    UIButtonType buttonType() const { return type_; }

    void setTitle(const Ref<NSString>& title, UIControlState state);
    Ref<NSString> titleForState(UIControlState state) const;
    void setTitleColor(const Ref<UIColor>& color, UIControlState state);
    Ref<UIColor> titleColorForState(UIControlState state) const;
    void setImage(const Ref<UIImage>& image, UIControlState state);
    Ref<UIImage> imageForState(UIControlState state) const;
    void setBackgroundImage(const Ref<UIImage>& image, UIControlState state);
    Ref<UIImage> backgroundImageForState(UIControlState state) const;

    Ref<NSString> currentTitle() const { return titleForState(state()); }
    Ref<UIColor> currentTitleColor() const { return titleColorForState(state()); }
    Ref<UIImage> currentImage() const { return imageForState(state()); }
    Ref<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }
    Ref<UILabel> titleLabel() const { return titleLabel_; }

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    void takeInterfaceFileProperties() override;
    void tintColorDidChange() override { refresh(); }

protected:
    void stateDidChange() override { refresh(); }

private:
    friend class UIButtonWidget;
    template <class T>
    static Ref<T> lookup(const std::map<UIControlState, Ref<T>>& table, UIControlState state) {
        if (const auto it = table.find(state); it != table.end() && it->second) return it->second;
        // Highlighted or selected while disabled and so on: the single states next, normal last.
        for (UIControlState single : {UIControlStateDisabled, UIControlStateHighlighted, UIControlStateSelected})
            if (state & single)
                if (const auto it = table.find(single); it != table.end() && it->second) return it->second;
        const auto it = table.find(UIControlStateNormal);
        return it == table.end() ? nullptr : it->second;
    }
    void refresh();
    void build();

    UIButtonType type_ = UIButtonTypeCustom;
    Ref<UILabel> titleLabel_;
    std::map<UIControlState, Ref<NSString>> titles_;
    std::map<UIControlState, Ref<UIColor>> titleColors_;
    std::map<UIControlState, Ref<UIImage>> images_;
    std::map<UIControlState, Ref<UIImage>> backgroundImages_;
};
