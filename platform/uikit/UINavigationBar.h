#pragma once
// UINavigationBar: 44 points tall, under the status bar. It shows the top item's title (or
// title view), its right item, and a back button titled by the item below (that item's back
// item, else its title, else "返回"), or the top item's left item instead. Bar buttons and
// the back button take the bar's tint colour; the title takes the title text attributes.
// Without a background image the bar is the platform's light grey; with one, the image is
// stretched over the bar and, through the navigation controller, under the status bar.

#include "NSDictionary.h"
#include "UIImage.h"
#include "UINavigationItem.h"
#include "UIView.h"

#include <functional>
#include <map>
#include <vector>

class QPainter;
class QRectF;
class UIButton;
class UILabel;

enum UIBarMetrics : NSInteger {
    UIBarMetricsDefault = 0,
    UIBarMetricsCompact = 1,
    UIBarMetricsDefaultPrompt = 101,
    UIBarMetricsCompactPrompt = 102,
};

enum UIBarStyle : NSInteger {
    UIBarStyleDefault = 0,
    UIBarStyleBlack = 1,
};

class UINavigationBar : public UIView {
public:
    UINavigationBar() : UINavigationBar(CGRectZero) {}
    explicit UINavigationBar(CGRect frame);

    static constexpr CGFloat kHeight = 44;

    void setBackgroundImage(const Ref<UIImage>& image, UIBarMetrics metrics);
    Ref<UIImage> backgroundImageForBarMetrics(UIBarMetrics metrics) const;
    Ref<NSDictionary> titleTextAttributes() const { return titleTextAttributes_; }
    void setTitleTextAttributes(const Ref<NSDictionary>& attributes);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    Ref<UIColor> barTintColor() const { return barTintColor_; }
    void setBarTintColor(const Ref<UIColor>& color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }

    const std::vector<Ref<UINavigationItem>>& items() const { return items_; }
    void setItems(const std::vector<Ref<UINavigationItem>>& items, bool animated);
    Ref<UINavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
    Ref<UINavigationItem> backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }

    // What the bar shows now (for tests and screenshots).
    QString backButtonTitle() const;
    bool isBackButtonShown() const;
    Ref<UILabel> titleLabel() const { return titleLabel_; }
    Ref<UIButton> backButton() const { return backButton_; }
    Ref<UIButton> rightButton() const { return rightButton_; }
    Ref<UIButton> leftButton() const { return leftButton_; }

    // Internal: the back button's tap, and the strip under the status bar.
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    void paintBarBackground(QPainter& painter, const QRectF& rect) const;
    void setBackdropChanged(std::function<void()> handler) { backdropChanged_ = std::move(handler); }

    void layoutSubviews() override;
    void tintColorDidChange() override;
    void outletsAndActions(UIOutletActionTable& table) override;

private:
    void rebuild();
    Ref<UIButton> makeItemButton(const Ref<UIBarButtonItem>& item);
    void watch(const Ref<UINavigationItem>& item);

    std::map<UIBarMetrics, Ref<UIImage>> backgrounds_;
    Ref<NSDictionary> titleTextAttributes_;
    UIBarStyle barStyle_ = UIBarStyleDefault;
    Ref<UIColor> barTintColor_;
    bool translucent_ = true;
    std::vector<Ref<UINavigationItem>> items_;
    Ref<UILabel> titleLabel_;
    Ref<UIView> titleView_;
    Ref<UIButton> backButton_;
    Ref<UIButton> leftButton_;
    Ref<UIButton> rightButton_;
    Ref<UIView> leftCustom_;
    Ref<UIView> rightCustom_;
    std::function<void()> backAction_;
    std::function<void()> backdropChanged_;
};
