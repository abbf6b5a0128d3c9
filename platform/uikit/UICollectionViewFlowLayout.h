#pragma once
// UICollectionViewFlowLayout: items in lines across the collection view's width, line after
// line downwards, each section under its header. The collection view's delegate may answer
// every size, inset and spacing per item or section (UICollectionViewDelegateFlowLayout);
// otherwise the layout's own values apply.
//
// As on the platform, the items of a line are spread so that the line fills the width
// (a line holding a single item puts it in the middle), and items are centred vertically in
// their line. Intended difference: only vertical scrolling is laid out; a horizontal scroll
// direction is kept but laid out vertically.
//
// The layout keeps one frame per item and answers rectangle queries by binary search over
// the lines, so the cost of a query does not grow with the number of items.

#include "UICollectionViewLayout.h"
#include "UIEdgeInsets.h"

enum UICollectionViewScrollDirection : NSInteger {
    UICollectionViewScrollDirectionVertical = 0,
    UICollectionViewScrollDirectionHorizontal = 1,
};

class UICollectionViewFlowLayout : public UICollectionViewLayout {
public:
    CGSize itemSize() const { return itemSize_; }
    void setItemSize(CGSize size);
    UICollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
    void setScrollDirection(UICollectionViewScrollDirection direction);
    UIEdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(UIEdgeInsets inset);
    CGFloat minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(CGFloat spacing);
    CGFloat minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(CGFloat spacing);
    CGSize headerReferenceSize() const { return headerReferenceSize_; }
    void setHeaderReferenceSize(CGSize size);
    CGSize footerReferenceSize() const { return footerReferenceSize_; }
    void setFooterReferenceSize(CGSize size);

    void prepareLayout() override;
    CGSize collectionViewContentSize() const override { return contentSize_; }
    UICollectionViewLayoutAttributesList layoutAttributesForElementsInRect(CGRect rect) const override;
    Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const Ref<NSIndexPath>& indexPath) const override;
    Ref<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const Ref<NSString>& kind, const Ref<NSIndexPath>& indexPath) const override;

    QString className() const override { return QStringLiteral("UICollectionViewFlowLayout"); }

    // ---- platform hook: the item under a point of the content, or nil (no allocation per miss).
    Ref<NSIndexPath> indexPathForItemAtPoint(CGPoint point) const;

private:
    struct Line {
        CGFloat top = 0;
        CGFloat height = 0;
        NSInteger first = 0;
        NSInteger count = 0;
    };
    struct Section {
        CGFloat top = 0;
        CGFloat bottom = 0;
        CGRect header = CGRectZero;
        CGRect footer = CGRectZero;
        std::vector<CGRect> items;
        std::vector<Line> lines;
    };
    // The first line of section whose bottom lies below y.
    static std::vector<Line>::const_iterator firstLineBelow(const Section& section, CGFloat y);
    void changed() { invalidateLayout(); }

    CGSize itemSize_ = CGSizeMake(50, 50);
    UICollectionViewScrollDirection scrollDirection_ = UICollectionViewScrollDirectionVertical;
    UIEdgeInsets sectionInset_;
    CGFloat minimumLineSpacing_ = 10;
    CGFloat minimumInteritemSpacing_ = 10;
    CGSize headerReferenceSize_;
    CGSize footerReferenceSize_;

    std::vector<Section> sections_;
    CGSize contentSize_;
};
