#pragma once
// UIScrollView: a view whose bounds origin is the content offset, so its subviews, placed in
// content coordinates, move when it scrolls. Scrolled by the mouse wheel and by dragging with
// the mouse (a press that moves more than a few points is a drag, not a tap).
//
// Intended differences from the platform, marked here:
// - vertical scrolling only (the home grid is the only user); no zooming, no paging;
// - no deceleration or bounce: a drag stops where the mouse is let go, within the content;
// - the offset is kept in whole points (but for the two ends), so that cells land on whole pixels.

#include "UIEdgeInsets.h"
#include "UIView.h"

#include <memory>

class UIScrollView;
class QWidget;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(const Ref<UIScrollView>& /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(const Ref<UIScrollView>& /*scrollView*/) {}
    virtual void scrollViewDidEndDraggingWillDecelerate(const Ref<UIScrollView>& /*scrollView*/, bool /*decelerate*/) {}
    virtual void scrollViewDidEndScrollingAnimation(const Ref<UIScrollView>& /*scrollView*/) {}
};

class UIScrollView : public UIView {
public:
    UIScrollView() : UIScrollView(CGRectZero) {}
    explicit UIScrollView(CGRect frame);
    ~UIScrollView() override;

    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    // setContentOffset:animated: (a short glide when animated and animations are on).
    void setContentOffset(CGPoint offset, bool animated);
    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size);
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UIEdgeInsets insets);

    bool showsVerticalScrollIndicator() const { return showsVerticalScrollIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalScrollIndicator_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontalScrollIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalScrollIndicator_ = shows; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
    bool isDragging() const { return dragging_; }
    bool isTracking() const { return tracking_; }

    // Not owned; a destroyed delegate hears nothing.
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) { scrollDelegate_ = delegate; }
    std::shared_ptr<UIScrollViewDelegate> delegate() const { return scrollDelegate_.lock(); }

    // The offsets the content can be scrolled between (the insets included).
    CGFloat minimumContentOffsetY() const;
    CGFloat maximumContentOffsetY() const;
    // Whether the indicator is drawn at this moment (it shows while the content moves).
    bool isShowingVerticalScrollIndicator() const;

    // ---- platform hooks
    void mousePressed(CGPoint point);
    void mouseMoved(CGPoint point);
    void mouseReleased(CGPoint point);
    void wheelScrolled(CGFloat deltaY);

protected:
    explicit UIScrollView(QWidget* widget, CGRect frame);
    // A press and release without a drag, at point in content coordinates.
    virtual void handleTap(CGPoint /*point*/) {}
    // Called whenever the offset changed, before the delegate hears of it.
    virtual void contentOffsetDidChange() {}
    void layoutSubviews() override;
    // Keeps the offset within the content (after a change of size, insets or bounds).
    void clampContentOffset();

private:
    void build();
    void applyOffset(CGPoint offset);
    void flashIndicator();
    void placeIndicator();

    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    bool showsVerticalScrollIndicator_ = true;
    bool showsHorizontalScrollIndicator_ = true;
    bool scrollEnabled_ = true;
    bool scrollsToTop_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    CGPoint pressPoint_;
    CGPoint pressOffset_;
    std::weak_ptr<UIScrollViewDelegate> scrollDelegate_;
    struct Internals;
    std::unique_ptr<Internals> internals_;
};
