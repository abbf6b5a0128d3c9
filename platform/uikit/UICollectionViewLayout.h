#pragma once
// UICollectionViewLayout and its attributes: where each cell and supplementary view of a
// collection view goes, in content coordinates. A layout computes everything in prepareLayout
// and answers the position queries from what it computed.

#include "CGGeometry.h"
#include "NSIndexPath.h"
#include "NSString.h"

#include <memory>
#include <vector>

class UICollectionView;

enum UICollectionElementCategory : NSUInteger {
    UICollectionElementCategoryCell = 0,
    UICollectionElementCategorySupplementaryView = 1,
    UICollectionElementCategoryDecorationView = 2,
};

inline const Ref<NSString> UICollectionElementKindSectionHeader =
    NSStr(QStringLiteral("UICollectionElementKindSectionHeader"));
inline const Ref<NSString> UICollectionElementKindSectionFooter =
    NSStr(QStringLiteral("UICollectionElementKindSectionFooter"));

class UICollectionViewLayoutAttributes : public NSObject {
public:
    static Ref<UICollectionViewLayoutAttributes> layoutAttributesForCellWithIndexPath(
        const Ref<NSIndexPath>& indexPath);
    static Ref<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const Ref<NSString>& kind, const Ref<NSIndexPath>& indexPath);

    Ref<NSIndexPath> indexPath() const { return indexPath_; }
    CGRect frame() const { return frame_; }
    void setFrame(CGRect frame) { frame_ = frame; }
    CGSize size() const { return frame_.size; }
    CGPoint center() const { return CGPointMake(CGRectGetMidX(frame_), CGRectGetMidY(frame_)); }
    UICollectionElementCategory representedElementCategory() const { return category_; }
    // nil for cells.
    Ref<NSString> representedElementKind() const { return kind_; }
    NSInteger zIndex() const { return zIndex_; }
    void setZIndex(NSInteger z) { zIndex_ = z; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    QString className() const override { return QStringLiteral("UICollectionViewLayoutAttributes"); }
    QString description() const override;

private:
    Ref<NSIndexPath> indexPath_;
    CGRect frame_;
    UICollectionElementCategory category_ = UICollectionElementCategoryCell;
    Ref<NSString> kind_;
    NSInteger zIndex_ = 0;
    bool hidden_ = false;
};

using UICollectionViewLayoutAttributesList = std::vector<Ref<UICollectionViewLayoutAttributes>>;

class UICollectionViewLayout : public NSObject {
public:
    // The collection view that uses this layout (nil before one takes it).
    Ref<UICollectionView> collectionView() const { return collectionView_.lock(); }

    // Computes the layout from the collection view's data source and delegate.
    virtual void prepareLayout() {}
    virtual void invalidateLayout() { valid_ = false; }
    virtual CGSize collectionViewContentSize() const { return CGSizeZero; }
    virtual UICollectionViewLayoutAttributesList layoutAttributesForElementsInRect(CGRect rect) const = 0;
    virtual Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const Ref<NSIndexPath>& indexPath) const = 0;
    virtual Ref<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const Ref<NSString>& kind, const Ref<NSIndexPath>& indexPath) const = 0;
    // Whether a change of the collection view's bounds to newBounds needs a new layout.
    virtual bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const;

    QString className() const override { return QStringLiteral("UICollectionViewLayout"); }

    // ---- platform hooks, used by UICollectionView
    void setCollectionView(const Ref<UICollectionView>& view) { collectionView_ = view; }
    bool isValid() const { return valid_; }
    void prepareIfNeeded() {
        if (valid_) return;
        valid_ = true;
        prepareLayout();
    }

private:
    std::weak_ptr<UICollectionView> collectionView_;
    bool valid_ = false;
};
