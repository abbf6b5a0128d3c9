#pragma once
// UIView on a QWidget. Each view owns one widget; the view tree is the widget tree. Geometry
// lives in the view's layer (CALayer) in points; the widget follows it, rounded to whole
// pixels. Subviews are owned by their superview.
//
// Intended differences from the platform, marked here:
// - only the translation part of a transform moves the view on screen;
// - animateWithDuration: animates frame changes (position and size) on screen; other changes
//   made in the block (colours, alpha) take effect at once;
// - hit testing is Qt's: a view without user interaction lets taps through to what lies below.

#include "CAAnimation.h"
#include "CALayer.h"
#include "CGGeometry.h"
#include "NSDate.h"
#include "UIColor.h"
#include "UIResponder.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QWidget;
class QPainter;
class QEvent;
class UIGestureRecognizer;
class UIWindow;

enum UIViewContentMode : NSInteger {
    UIViewContentModeScaleToFill = 0,
    UIViewContentModeScaleAspectFit = 1,
    UIViewContentModeScaleAspectFill = 2,
    UIViewContentModeRedraw = 3,
    UIViewContentModeCenter = 4,
    UIViewContentModeTop = 5,
    UIViewContentModeBottom = 6,
    UIViewContentModeLeft = 7,
    UIViewContentModeRight = 8,
    UIViewContentModeTopLeft = 9,
    UIViewContentModeTopRight = 10,
    UIViewContentModeBottomLeft = 11,
    UIViewContentModeBottomRight = 12,
};

class UIView : public UIResponder, public CAAnimationDelegate {
public:
    UIView();
    explicit UIView(CGRect frame);
    ~UIView() override;

    // ---- geometry (points, in the superview's coordinates)
    CGRect frame() const;
    void setFrame(CGRect frame);
    CGRect bounds() const;
    void setBounds(CGRect bounds);
    CGPoint center() const;
    void setCenter(CGPoint center);
    CGAffineTransform transform() const;
    void setTransform(const CGAffineTransform& transform);
    Ref<CALayer> layer() const { return layer_; }
    CGPoint convertPointToView(CGPoint point, const Ref<UIView>& view) const;

    // ---- hierarchy
    void addSubview(const Ref<UIView>& view);
    void insertSubviewAtIndex(const Ref<UIView>& view, NSInteger index);
    void removeFromSuperview();
    void bringSubviewToFront(const Ref<UIView>& view);
    void sendSubviewToBack(const Ref<UIView>& view);
    Ref<UIView> superview() const { return superview_.lock(); }
    const std::vector<Ref<UIView>>& subviews() const { return subviews_; }
    Ref<UIWindow> window() const;
    bool isDescendantOfView(const Ref<UIView>& view) const;
    NSInteger tag() const { return tag_; }
    void setTag(NSInteger tag) { tag_ = tag; }
    Ref<UIView> viewWithTag(NSInteger tag);

    // ---- look
    Ref<UIColor> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Ref<UIColor>& color);
    bool isHidden() const { return layer_->isHidden(); }
    void setHidden(bool hidden);
    CGFloat alpha() const { return layer_->opacity(); }
    void setAlpha(CGFloat alpha);
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode);
    // The tint of this view: its own, else its superview's, else the platform's blue.
    Ref<UIColor> tintColor() const;
    void setTintColor(const Ref<UIColor>& color);
    virtual void tintColorDidChange() {}

    // ---- interaction
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled);
    void addGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer);
    const std::vector<Ref<UIGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
    // Makes the first responder inside this view resign; with force its delegate is not asked.
    bool endEditing(bool force);

    // ---- layout
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();
    void setNeedsDisplay();
    virtual CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();

    // ---- animations
    static void animateWithDuration(NSTimeInterval duration, std::function<void()> animations,
                                    std::function<void(bool finished)> completion = {});
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // Sent to every view made from an interface file once all outlets are connected.
    virtual void awakeFromNib() {}

    Ref<UIResponder> nextResponder() const override;

    // ---- platform hooks (not part of UIKit)
    QWidget* widget() const { return widget_; }
    // The view that owns widget, or nil.
    static Ref<UIView> viewForWidget(const QWidget* widget);
    // Called by the interface-file loader after Qt has set the widget's own properties.
    virtual void takeInterfaceFileProperties();
    // Interface files: the view's delegate outlet is connected to owner.
    virtual bool connectDelegate(const id& owner);
    // The widget's geometry changed from Qt's side (a layout, the loader); the view follows.
    void pullGeometryFromWidget();
    void paintBackground(QPainter& painter);
    bool handleWidgetEvent(QEvent* event);
    // The controller whose root view this is: the next responder after the view.
    void setOwningController(const Ref<UIResponder>& controller) { owningController_ = controller; }
    template <class T = UIView>
    Ref<T> self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

protected:
    // Subclasses hand over the widget they draw with (a UIViewWidget<...>).
    explicit UIView(QWidget* widget, CGRect frame = CGRectZero);
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void willRemoveSubview(const Ref<UIView>& /*subview*/) {}
    virtual void didAddSubview(const Ref<UIView>& /*subview*/) {}
    // Where a subclass adds more to the widget's own look after the background.
    void applyGeometry();
    void applyVisibility();

private:
    void attach(QWidget* widget, CGRect frame);
    void layerChanged();
    void detachFromSuperview(bool hideWidget);
    void notifyMovedToWindow();
    void updateMask();

    QPointer<QWidget> widget_;
    Ref<CALayer> layer_;
    std::weak_ptr<UIView> superview_;
    std::vector<Ref<UIView>> subviews_;
    std::vector<Ref<UIGestureRecognizer>> gestureRecognizers_;
    Ref<UIColor> backgroundColor_;
    Ref<UIColor> tintColor_;
    UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
    NSInteger tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool layoutPending_ = false;
    bool applying_ = false;
    QRect lastApplied_;
    QPointer<QObject> geometryAnimation_;
    std::weak_ptr<NSObject> owningController_;
};
