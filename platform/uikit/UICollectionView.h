#pragma once
// UICollectionView: a scrolling grid of cells and supplementary views (section headers and
// footers), placed by a layout and filled by a data source. Cells and headers come from
// registered interface files or classes and are handed out again by reuse identifier: only
// the views that lie in the visible rectangle exist on screen; the others wait, hidden, in
// the reuse queues, so the number of live views is bounded by what fits on screen.
//
// As on the platform, reloadData takes effect at the next layout pass (layoutIfNeeded forces
// it), and it clears the selection. A tap (press and release without a drag) on an item
// selects it and tells the delegate.

#include "NSIndexPath.h"
#include "UICollectionReusableView.h"
#include "UICollectionViewCell.h"
#include "UICollectionViewFlowLayout.h"
#include "UICollectionViewLayout.h"
#include "UIScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class UICollectionView;
class UINib;

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual NSInteger numberOfSectionsInCollectionView(const Ref<UICollectionView>& /*collectionView*/) { return 1; }
    virtual NSInteger collectionViewNumberOfItemsInSection(const Ref<UICollectionView>& collectionView,
                                                           NSInteger section) = 0;
    virtual Ref<UICollectionViewCell> collectionViewCellForItemAtIndexPath(const Ref<UICollectionView>& collectionView,
                                                                           const Ref<NSIndexPath>& indexPath) = 0;
    // Needed as soon as the layout gives a supplementary view a size.
    virtual Ref<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        const Ref<UICollectionView>& collectionView, const Ref<NSString>& kind, const Ref<NSIndexPath>& indexPath);
};

class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool collectionViewShouldSelectItemAtIndexPath(const Ref<UICollectionView>& /*collectionView*/,
                                                           const Ref<NSIndexPath>& /*indexPath*/) {
        return true;
    }
    virtual void collectionViewDidSelectItemAtIndexPath(const Ref<UICollectionView>& /*collectionView*/,
                                                        const Ref<NSIndexPath>& /*indexPath*/) {}
    virtual void collectionViewDidDeselectItemAtIndexPath(const Ref<UICollectionView>& /*collectionView*/,
                                                          const Ref<NSIndexPath>& /*indexPath*/) {}
    virtual void collectionViewWillDisplayCellForItemAtIndexPath(const Ref<UICollectionView>& /*collectionView*/,
                                                                 const Ref<UICollectionViewCell>& /*cell*/,
                                                                 const Ref<NSIndexPath>& /*indexPath*/) {}
    virtual void collectionViewDidEndDisplayingCellForItemAtIndexPath(const Ref<UICollectionView>& /*collectionView*/,
                                                                      const Ref<UICollectionViewCell>& /*cell*/,
                                                                      const Ref<NSIndexPath>& /*indexPath*/) {}
};

// Each answer defaults to the flow layout's own value.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    virtual CGSize collectionViewLayoutSizeForItemAtIndexPath(const Ref<UICollectionView>& collectionView,
                                                              const Ref<UICollectionViewLayout>& layout,
                                                              const Ref<NSIndexPath>& indexPath);
    virtual UIEdgeInsets collectionViewLayoutInsetForSectionAtIndex(const Ref<UICollectionView>& collectionView,
                                                                    const Ref<UICollectionViewLayout>& layout,
                                                                    NSInteger section);
    virtual CGFloat collectionViewLayoutMinimumLineSpacingForSectionAtIndex(const Ref<UICollectionView>& collectionView,
                                                                            const Ref<UICollectionViewLayout>& layout,
                                                                            NSInteger section);
    virtual CGFloat collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
        const Ref<UICollectionView>& collectionView, const Ref<UICollectionViewLayout>& layout, NSInteger section);
    virtual CGSize collectionViewLayoutReferenceSizeForHeaderInSection(const Ref<UICollectionView>& collectionView,
                                                                       const Ref<UICollectionViewLayout>& layout,
                                                                       NSInteger section);
    virtual CGSize collectionViewLayoutReferenceSizeForFooterInSection(const Ref<UICollectionView>& collectionView,
                                                                       const Ref<UICollectionViewLayout>& layout,
                                                                       NSInteger section);
};

enum UICollectionViewScrollPosition : NSUInteger {
    UICollectionViewScrollPositionNone = 0,
    UICollectionViewScrollPositionTop = 1 << 0,
    UICollectionViewScrollPositionCenteredVertically = 1 << 1,
    UICollectionViewScrollPositionBottom = 1 << 2,
};

class UICollectionView : public UIScrollView {
public:
    using CellFactory = std::function<Ref<UICollectionViewCell>()>;
    using SupplementaryFactory = std::function<Ref<UICollectionReusableView>()>;

    // initWithFrame:collectionViewLayout:
    UICollectionView(CGRect frame, const Ref<UICollectionViewLayout>& layout);
    ~UICollectionView() override;

    Ref<UICollectionViewLayout> collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(const Ref<UICollectionViewLayout>& layout);

    // Neither is owned; a destroyed one is no longer asked.
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource) { dataSource_ = dataSource; }
    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);
    std::shared_ptr<UICollectionViewDelegate> delegate() const { return delegate_.lock(); }

    // registerNib:forCellWithReuseIdentifier: — the interface file's first top-level object
    // is the cell. registerClass:forCellWithReuseIdentifier: takes a factory.
    void registerNib(const Ref<UINib>& nib, const Ref<NSString>& identifier);
    void registerClass(CellFactory factory, const Ref<NSString>& identifier);
    template <class Cell>
    void registerClass(const Ref<NSString>& identifier) {
        registerClass([] { return std::static_pointer_cast<UICollectionViewCell>(std::make_shared<Cell>()); },
                      identifier);
    }
    void registerNibForSupplementaryViewOfKind(const Ref<UINib>& nib, const Ref<NSString>& kind,
                                               const Ref<NSString>& identifier);
    void registerClassForSupplementaryViewOfKind(SupplementaryFactory factory, const Ref<NSString>& kind,
                                                 const Ref<NSString>& identifier);

    // A waiting view of that identifier, or a new one from what was registered under it. An
    // identifier that nothing was registered under is a programming error and stops the
    // program with a message, as the platform raises.
    Ref<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier(const Ref<NSString>& identifier,
                                                                     const Ref<NSIndexPath>& indexPath);
    Ref<UICollectionReusableView> dequeueReusableSupplementaryViewOfKind(const Ref<NSString>& kind,
                                                                         const Ref<NSString>& identifier,
                                                                         const Ref<NSIndexPath>& indexPath);

    void reloadData();
    NSInteger numberOfSections();
    NSInteger numberOfItemsInSection(NSInteger section);

    // Cells on screen, in no particular order, and their index paths.
    std::vector<Ref<UICollectionViewCell>> visibleCells() const;
    std::vector<Ref<NSIndexPath>> indexPathsForVisibleItems() const;
    // The visible supplementary views of a kind, in no particular order.
    std::vector<Ref<UICollectionReusableView>> visibleSupplementaryViewsOfKind(const Ref<NSString>& kind) const;
    // The cell at indexPath when it is on screen, else nil.
    Ref<UICollectionViewCell> cellForItemAtIndexPath(const Ref<NSIndexPath>& indexPath) const;
    Ref<NSIndexPath> indexPathForCell(const Ref<UICollectionViewCell>& cell) const;
    Ref<NSIndexPath> indexPathForItemAtPoint(CGPoint point);
    Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const Ref<NSIndexPath>& indexPath);
    Ref<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryElementOfKind(
        const Ref<NSString>& kind, const Ref<NSIndexPath>& indexPath);
    void scrollToItemAtIndexPath(const Ref<NSIndexPath>& indexPath, UICollectionViewScrollPosition position,
                                 bool animated);

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    std::vector<Ref<NSIndexPath>> indexPathsForSelectedItems() const;
    // Programmatic selection tells the delegate nothing, as on the platform.
    void selectItemAtIndexPath(const Ref<NSIndexPath>& indexPath, bool animated,
                               UICollectionViewScrollPosition position);
    void deselectItemAtIndexPath(const Ref<NSIndexPath>& indexPath, bool animated);

    void layoutSubviews() override;

    // ---- platform hooks (measurements of the reuse machinery)
    // Every cell and supplementary view this collection view holds: on screen and waiting.
    std::size_t liveReusableViewCount() const;

protected:
    void handleTap(CGPoint point) override;
    void contentOffsetDidChange() override;

private:
    using Key = std::pair<NSInteger, NSInteger>;  // section, item
    using SupplementaryKey = std::tuple<QString, NSInteger, NSInteger>;
    struct Registration {
        Ref<UINib> nib;
        CellFactory cellFactory;
        SupplementaryFactory supplementaryFactory;
    };
    static Key key(const Ref<NSIndexPath>& indexPath) { return {indexPath->section(), indexPath->item()}; }

    void reloadIfNeeded();
    void updateVisibleViews();
    void recycleAll();
    Ref<UICollectionReusableView> makeFromRegistration(const Registration& registration, const QString& what);
    void placeView(const Ref<UICollectionReusableView>& view, const Ref<UICollectionViewLayoutAttributes>& attributes);

    Ref<UICollectionViewLayout> layout_;
    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    std::weak_ptr<UICollectionViewDelegate> delegate_;

    std::map<QString, Registration> cellRegistrations_;
    std::map<QString, Registration> supplementaryRegistrations_;                 // "kind\nidentifier"
    std::map<QString, std::vector<Ref<UICollectionReusableView>>> reuseQueues_;  // same keys, cells by identifier

    std::map<Key, Ref<UICollectionViewCell>> visibleCells_;
    std::map<SupplementaryKey, Ref<UICollectionReusableView>> visibleSupplementary_;
    std::vector<NSInteger> itemCounts_;
    std::vector<Key> selected_;

    bool reloadPending_ = true;
    bool updating_ = false;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    CGSize laidOutSize_;
};
