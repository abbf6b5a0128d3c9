/*
 * Builds the attributes objects that layouts hand out, formats them for logging, and gives the
 * base rule for when a bounds change needs a new layout. The supplementary factory also sets the
 * category and kind; cells keep a nil kind.
 */
#include "UICollectionViewLayout.h"

#include "UICollectionView.h"

Ref<UICollectionViewLayoutAttributes> UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
    const Ref<NSIndexPath>& indexPath) {
    auto attributes = std::make_shared<UICollectionViewLayoutAttributes>();
    attributes->indexPath_ = indexPath;
    return attributes;
}

Ref<UICollectionViewLayoutAttributes> UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
    const Ref<NSString>& kind, const Ref<NSIndexPath>& indexPath) {
    auto attributes = std::make_shared<UICollectionViewLayoutAttributes>();
    attributes->indexPath_ = indexPath;
    attributes->category_ = UICollectionElementCategorySupplementaryView;
    attributes->kind_ = kind;
    return attributes;
}

QString UICollectionViewLayoutAttributes::description() const {
    // The first arg fills %1 and %2 together, and each later arg takes the lowest marker left, so
    // the frame fills %3 to %6 in order.
    return QStringLiteral("<UICollectionViewLayoutAttributes> index path: (%1); %2frame = (%3 %4; %5 %6)")
        .arg(indexPath_ ? QStringLiteral("%1-%2").arg(indexPath_->section()).arg(indexPath_->item()) : QString(),
             kind_ ? QStringLiteral("element kind: (%1); ").arg(kind_->qString()) : QString())
        .arg(frame_.origin.x)
        .arg(frame_.origin.y)
        .arg(frame_.size.width)
        .arg(frame_.size.height);
}

bool UICollectionViewLayout::shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const {
    const auto view = collectionView();
    // Only a change of size counts, so scrolling, which moves the bounds origin, keeps the layout;
    // with no collection view the answer is always yes.
    return !view || view->bounds().size != newBounds.size;
}
