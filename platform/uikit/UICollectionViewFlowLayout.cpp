/*
 * Lays out a vertically scrolling flow of sections, each with an optional header, inset lines of
 * items and an optional footer. prepareLayout measures everything once and caches every frame in
 * sections_ and the total in contentSize_. The query methods only read that cache, using binary
 * searches over section and line bottoms, so prepareLayout has to run again after any change
 * before they answer correctly. Per-section values come from the collection view's delegate when
 * it is a UICollectionViewDelegateFlowLayout, otherwise from the layout's own properties set
 * through the setters.
 */
#include "UICollectionViewFlowLayout.h"

#include "UICollectionView.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// Sizes are sums of fractions like 187.5; a hair of tolerance keeps two halves on one line.
constexpr CGFloat kFitTolerance = 1e-6;

// Rectangles of zero or negative size never intersect, and edges that only touch do not count: x
// 0..100 and x 100..200 give false.
bool intersects(const CGRect& a, const CGRect& b) {
    return a.size.width > 0 && a.size.height > 0 && b.size.width > 0 && b.size.height > 0 &&
           a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

}  // namespace

void UICollectionViewFlowLayout::setItemSize(CGSize size) {
    itemSize_ = size;
    changed();
}

void UICollectionViewFlowLayout::setScrollDirection(UICollectionViewScrollDirection direction) {
    // The direction is still stored, but prepareLayout never reads it, so the layout stays
    // vertical.
    if (direction == UICollectionViewScrollDirectionHorizontal)
        qWarning("UICollectionViewFlowLayout: horizontal scrolling is not supported here; laid out vertically");
    scrollDirection_ = direction;
    changed();
}

void UICollectionViewFlowLayout::setSectionInset(UIEdgeInsets inset) {
    sectionInset_ = inset;
    changed();
}

void UICollectionViewFlowLayout::setMinimumLineSpacing(CGFloat spacing) {
    minimumLineSpacing_ = spacing;
    changed();
}

void UICollectionViewFlowLayout::setMinimumInteritemSpacing(CGFloat spacing) {
    minimumInteritemSpacing_ = spacing;
    changed();
}

void UICollectionViewFlowLayout::setHeaderReferenceSize(CGSize size) {
    headerReferenceSize_ = size;
    changed();
}

void UICollectionViewFlowLayout::setFooterReferenceSize(CGSize size) {
    footerReferenceSize_ = size;
    changed();
}

void UICollectionViewFlowLayout::prepareLayout() {
    sections_.clear();
    contentSize_ = CGSizeZero;
    const auto view = collectionView();
    // Without a collection view the cache stays empty, so every query finds nothing.
    if (!view) return;
    // The layout is passed to every delegate call; shared_from_this needs the layout to be owned
    // by a shared_ptr.
    const auto self = std::static_pointer_cast<UICollectionViewLayout>(shared_from_this());
    // A delegate that is only a UICollectionViewDelegate casts to null, and the layout's own
    // properties are used instead.
    const auto flowDelegate = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(view->delegate());
    const CGFloat width = view->bounds().size.width;
    const NSInteger sectionCount = view->numberOfSections();
    // A negative section count is treated as zero sections.
    sections_.resize(static_cast<std::size_t>(std::max<NSInteger>(0, sectionCount)));

    CGFloat y = 0;
    for (NSInteger s = 0; s < sectionCount; ++s) {
        Section& section = sections_[static_cast<std::size_t>(s)];
        section.top = y;
        const CGSize header = flowDelegate
                                  ? flowDelegate->collectionViewLayoutReferenceSizeForHeaderInSection(view, self, s)
                                  : headerReferenceSize_;
        // A header with zero or negative height takes no space and leaves section.header unset.
        if (header.height > 0) {
            section.header = CGRectMake(0, y, width, header.height);
            y += header.height;
        }
        const UIEdgeInsets inset =
            flowDelegate ? flowDelegate->collectionViewLayoutInsetForSectionAtIndex(view, self, s) : sectionInset_;
        const CGFloat lineSpacing =
            flowDelegate ? flowDelegate->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(view, self, s)
                         : minimumLineSpacing_;
        const CGFloat interitemSpacing =
            flowDelegate ? flowDelegate->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(view, self, s)
                         : minimumInteritemSpacing_;
        y += inset.top;
        const CGFloat left = inset.left;
        const CGFloat available = width - inset.left - inset.right;

        // Negative item counts are treated as empty sections, and negative item sizes below are
        // clamped to zero.
        const NSInteger count = std::max<NSInteger>(0, view->numberOfItemsInSection(s));
        section.items.resize(static_cast<std::size_t>(count));
        // Sizes first; then lines are cut and spread.
        for (NSInteger i = 0; i < count; ++i) {
            const CGSize size = flowDelegate ? flowDelegate->collectionViewLayoutSizeForItemAtIndexPath(
                                                   view, self, NSIndexPath::indexPathForItem(i, s))
                                             : itemSize_;
            section.items[static_cast<std::size_t>(i)].size =
                CGSizeMake(std::max<CGFloat>(0, size.width), std::max<CGFloat>(0, size.height));
        }
        NSInteger first = 0;
        while (first < count) {
            NSInteger end = first;
            CGFloat used = 0;
            CGFloat height = 0;
            // Greedy fill: the first item of a line is always taken, even if it is wider than the
            // available width, so every pass makes progress. With available 375, no spacing and
            // items 187.5 wide, two fit because 375 is within the tolerance.
            while (end < count) {
                const CGSize size = section.items[static_cast<std::size_t>(end)].size;
                const CGFloat next = used + (end > first ? interitemSpacing : 0) + size.width;
                if (end > first && next > available + kFitTolerance) break;
                used = next;
                height = std::max(height, size.height);
                ++end;
            }
            const NSInteger n = end - first;
            CGFloat widths = 0;
            for (NSInteger i = first; i < end; ++i) widths += section.items[static_cast<std::size_t>(i)].size.width;
            // The leftover width is spread evenly between items, so the gap can exceed the minimum
            // interitem spacing. With available 300 and three items 80 wide, gap is 30 and x is
            // left+0, left+110 and left+220.
            const CGFloat gap = n > 1 ? (available - widths) / static_cast<CGFloat>(n - 1) : 0;
            // A lone item is centered, with a negative offset if it is wider than the available
            // width.
            CGFloat x = n > 1 ? left : left + (available - widths) / 2;
            for (NSInteger i = first; i < end; ++i) {
                CGRect& frame = section.items[static_cast<std::size_t>(i)];
                // Shorter items are centered vertically within the line's tallest height.
                frame.origin = CGPointMake(x, y + (height - frame.size.height) / 2);
                x += frame.size.width + gap;
            }
            // Lines are recorded in increasing y, which the binary searches in the queries rely
            // on.
            section.lines.push_back({y, height, first, n});
            y += height;
            first = end;
            // Line spacing goes only between lines, never after the last.
            if (first < count) y += lineSpacing;
        }
        y += inset.bottom;
        const CGSize footer = flowDelegate
                                  ? flowDelegate->collectionViewLayoutReferenceSizeForFooterInSection(view, self, s)
                                  : footerReferenceSize_;
        if (footer.height > 0) {
            section.footer = CGRectMake(0, y, width, footer.height);
            y += footer.height;
        }
        section.bottom = y;
    }
    // Content is exactly as wide as the view, so only vertical scrolling is possible.
    contentSize_ = CGSizeMake(width, y);
}

// Returns the first line whose bottom lies strictly below y. Lines at top 0 and 60, each 50 high:
// y 50 and y 55 both give the second line.
std::vector<UICollectionViewFlowLayout::Line>::const_iterator UICollectionViewFlowLayout::firstLineBelow(
    const Section& section, CGFloat y) {
    return std::upper_bound(section.lines.begin(), section.lines.end(), y,
                            [](CGFloat value, const Line& line) { return value < line.top + line.height; });
}

UICollectionViewLayoutAttributesList UICollectionViewFlowLayout::layoutAttributesForElementsInRect(CGRect rect) const {
    UICollectionViewLayoutAttributesList result;
    rect = CGRectStandardize(rect);
    const CGFloat top = rect.origin.y;
    const CGFloat bottom = rect.origin.y + rect.size.height;
    // Sections are few and ordered; skip those wholly above the rectangle.
    auto sectionIt = std::upper_bound(sections_.begin(), sections_.end(), top,
                                      [](CGFloat value, const Section& s) { return value < s.bottom; });
    // Stops at the first section that starts at or below the rectangle's bottom.
    for (; sectionIt != sections_.end() && sectionIt->top < bottom; ++sectionIt) {
        const Section& section = *sectionIt;
        const NSInteger s = sectionIt - sections_.begin();
        if (intersects(section.header, rect)) {
            auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
                UICollectionElementKindSectionHeader, NSIndexPath::indexPathForItem(0, s));
            attributes->setFrame(section.header);
            result.push_back(std::move(attributes));
        }
        // Each item is still tested, because a line's items may lie outside the rectangle
        // horizontally or be shorter than the line.
        for (auto line = firstLineBelow(section, top); line != section.lines.end() && line->top < bottom; ++line) {
            for (NSInteger i = line->first; i < line->first + line->count; ++i) {
                const CGRect& frame = section.items[static_cast<std::size_t>(i)];
                if (!intersects(frame, rect)) continue;
                auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
                    NSIndexPath::indexPathForItem(i, s));
                attributes->setFrame(frame);
                result.push_back(std::move(attributes));
            }
        }
        if (intersects(section.footer, rect)) {
            auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
                UICollectionElementKindSectionFooter, NSIndexPath::indexPathForItem(0, s));
            attributes->setFrame(section.footer);
            result.push_back(std::move(attributes));
        }
    }
    return result;
}

Ref<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const Ref<NSIndexPath>& indexPath) const {
    // Any index path outside the cached sections or items yields nullptr.
    if (!indexPath || indexPath->section() < 0 || indexPath->section() >= static_cast<NSInteger>(sections_.size()))
        return nullptr;
    const Section& section = sections_[static_cast<std::size_t>(indexPath->section())];
    if (indexPath->item() < 0 || indexPath->item() >= static_cast<NSInteger>(section.items.size())) return nullptr;
    auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(indexPath);
    attributes->setFrame(section.items[static_cast<std::size_t>(indexPath->item())]);
    return attributes;
}

Ref<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const Ref<NSString>& kind, const Ref<NSIndexPath>& indexPath) const {
    if (!kind || !indexPath || indexPath->section() < 0 ||
        indexPath->section() >= static_cast<NSInteger>(sections_.size()))
        return nullptr;
    const Section& section = sections_[static_cast<std::size_t>(indexPath->section())];
    CGRect frame;
    // Only the header and footer kinds are known here; any other kind yields nullptr.
    if (kind->isEqualToString(UICollectionElementKindSectionHeader))
        frame = section.header;
    else if (kind->isEqualToString(UICollectionElementKindSectionFooter))
        frame = section.footer;
    else
        return nullptr;
    auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(kind, indexPath);
    attributes->setFrame(frame);
    return attributes;
}

Ref<NSIndexPath> UICollectionViewFlowLayout::indexPathForItemAtPoint(CGPoint point) const {
    auto sectionIt = std::upper_bound(sections_.begin(), sections_.end(), point.y,
                                      [](CGFloat value, const Section& s) { return value < s.bottom; });
    // A point below every section finds no item.
    if (sectionIt == sections_.end()) return nullptr;
    const auto line = firstLineBelow(*sectionIt, point.y);
    // A point in a header, an inset, line spacing or a footer falls above the next line's top and
    // finds no item. With a line at 60 and y 55 the result is nil.
    if (line == sectionIt->lines.end() || line->top > point.y) return nullptr;
    // A point in the spread gap between two items of the line also finds no item.
    for (NSInteger i = line->first; i < line->first + line->count; ++i) {
        if (CGRectContainsPoint(sectionIt->items[static_cast<std::size_t>(i)], point))
            return NSIndexPath::indexPathForItem(i, sectionIt - sections_.begin());
    }
    return nullptr;
}
