/*
 * UICollectionView reads item counts from its data source lazily. reloadIfNeeded does this when
 * reloadPending_ is set, called from layoutSubviews or a count query. The layout then turns the
 * counts into attributes. updateVisibleViews matches the attributes inside the bounds against the
 * views on screen. Views no longer wanted are hidden and pushed onto reuseQueues_, keyed by
 * identifier, or by kind and identifier for supplementary views. New views come from the data
 * source, which dequeues them from those queues or from the registrations. Cells are keyed by
 * (section, item) and supplementary views by (kind, section, item). Selection is a list of keys,
 * applied to cells as they appear.
 */
#include "UICollectionView.h"

#include "UINib.h"

#include <QtGlobal>

#include <algorithm>
#include <set>

namespace {

// Nil parts become empty strings, so kind "header" with identifier "x" gives "header\nx". The
// newline keeps such pairs apart from cell identifiers in the shared reuseQueues_.
QString supplementaryKey(const Ref<NSString>& kind, const Ref<NSString>& identifier) {
    return (kind ? kind->qString() : QString()) + u'\n' + (identifier ? identifier->qString() : QString());
}

QString cellKey(const Ref<NSString>& identifier) { return identifier ? identifier->qString() : QString(); }

}  // namespace

// ---- protocol defaults

Ref<UICollectionReusableView> UICollectionViewDataSource::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    const Ref<UICollectionView>&, const Ref<NSString>& kind, const Ref<NSIndexPath>&) {
    // Returning nil makes updateVisibleViews skip the element, so it stays empty and is asked for
    // again on each pass while visible.
    qWarning("UICollectionView: the data source gives no view for the supplementary element of kind %s",
             kind ? qPrintable(kind->qString()) : "(null)");
    return nullptr;
}

namespace {
// Yields nullptr for a layout that is not a flow layout; the defaults below then fall back to zero
// sizes, insets and spacings.
std::shared_ptr<UICollectionViewFlowLayout> flow(const Ref<UICollectionViewLayout>& layout) {
    return std::dynamic_pointer_cast<UICollectionViewFlowLayout>(layout);
}
}  // namespace

// Each default returns the flow layout's own property, so a delegate that does not override it
// gets the layout-wide value.
CGSize UICollectionViewDelegateFlowLayout::collectionViewLayoutSizeForItemAtIndexPath(
    const Ref<UICollectionView>&, const Ref<UICollectionViewLayout>& layout, const Ref<NSIndexPath>&) {
    const auto f = flow(layout);
    return f ? f->itemSize() : CGSizeZero;
}

UIEdgeInsets UICollectionViewDelegateFlowLayout::collectionViewLayoutInsetForSectionAtIndex(
    const Ref<UICollectionView>&, const Ref<UICollectionViewLayout>& layout, NSInteger) {
    const auto f = flow(layout);
    return f ? f->sectionInset() : UIEdgeInsetsZero;
}

CGFloat UICollectionViewDelegateFlowLayout::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    const Ref<UICollectionView>&, const Ref<UICollectionViewLayout>& layout, NSInteger) {
    const auto f = flow(layout);
    return f ? f->minimumLineSpacing() : 0;
}

CGFloat UICollectionViewDelegateFlowLayout::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
    const Ref<UICollectionView>&, const Ref<UICollectionViewLayout>& layout, NSInteger) {
    const auto f = flow(layout);
    return f ? f->minimumInteritemSpacing() : 0;
}

CGSize UICollectionViewDelegateFlowLayout::collectionViewLayoutReferenceSizeForHeaderInSection(
    const Ref<UICollectionView>&, const Ref<UICollectionViewLayout>& layout, NSInteger) {
    const auto f = flow(layout);
    return f ? f->headerReferenceSize() : CGSizeZero;
}

CGSize UICollectionViewDelegateFlowLayout::collectionViewLayoutReferenceSizeForFooterInSection(
    const Ref<UICollectionView>&, const Ref<UICollectionViewLayout>& layout, NSInteger) {
    const auto f = flow(layout);
    return f ? f->footerReferenceSize() : CGSizeZero;
}

// ---- the collection view

UICollectionView::UICollectionView(CGRect frame, const Ref<UICollectionViewLayout>& layout)
    : UIScrollView(frame), layout_(layout) {
    // Every method uses layout_ without a null check, so a nil layout stops the program here.
    if (!layout_) qFatal("UICollectionView must be initialized with a non-nil layout");
}

UICollectionView::~UICollectionView() = default;

// The old layout is detached here. The new one is attached by the next reloadIfNeeded or
// layoutSubviews. The pending reload re-reads the counts and recycles every view.
void UICollectionView::setCollectionViewLayout(const Ref<UICollectionViewLayout>& layout) {
    if (!layout) qFatal("UICollectionView: the layout cannot be nil");
    if (layout_) layout_->setCollectionView(nullptr);
    layout_ = layout;
    layout_->invalidateLayout();
    reloadPending_ = true;
    setNeedsLayout();
}

// The layout is invalidated so that it is computed again on the next layout pass with the new
// delegate in place.
void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate) {
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
    layout_->invalidateLayout();
    setNeedsLayout();
}

// Each registration replaces any earlier one for the same key, so a nib and a class never coexist
// for one identifier.
void UICollectionView::registerNib(const Ref<UINib>& nib, const Ref<NSString>& identifier) {
    cellRegistrations_[cellKey(identifier)] = Registration{nib, {}, {}};
}

void UICollectionView::registerClass(CellFactory factory, const Ref<NSString>& identifier) {
    cellRegistrations_[cellKey(identifier)] = Registration{nullptr, std::move(factory), {}};
}

void UICollectionView::registerNibForSupplementaryViewOfKind(const Ref<UINib>& nib, const Ref<NSString>& kind,
                                                             const Ref<NSString>& identifier) {
    supplementaryRegistrations_[supplementaryKey(kind, identifier)] = Registration{nib, {}, {}};
}

void UICollectionView::registerClassForSupplementaryViewOfKind(SupplementaryFactory factory, const Ref<NSString>& kind,
                                                               const Ref<NSString>& identifier) {
    supplementaryRegistrations_[supplementaryKey(kind, identifier)] = Registration{nullptr, {}, std::move(factory)};
}

// Factories are tried before the nib. A nib's first top-level object must be a reusable view, and
// an unloadable or empty nib stops the program. A registration with none of the three yields
// nullptr.
Ref<UICollectionReusableView> UICollectionView::makeFromRegistration(const Registration& registration,
                                                                     const QString& what) {
    if (registration.cellFactory) return registration.cellFactory();
    if (registration.supplementaryFactory) return registration.supplementaryFactory();
    if (registration.nib) {
        const auto objects = registration.nib->instantiateWithOwner(nullptr, nullptr);
        if (!objects || objects->count() == 0)
            qFatal("UICollectionView: the interface file \"%s\" registered for %s could not be loaded",
                   qPrintable(registration.nib->name()), qPrintable(what));
        auto view = as<UICollectionReusableView>(objects->firstObject());
        if (!view)
            qFatal(
                "UICollectionView: the first object of the interface file \"%s\" registered for %s is not a "
                "reusable view",
                qPrintable(registration.nib->name()), qPrintable(what));
        return view;
    }
    return nullptr;
}

Ref<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifier(const Ref<NSString>& identifier,
                                                                                   const Ref<NSIndexPath>& indexPath) {
    const QString key = cellKey(identifier);
    // operator[] creates an empty queue for an identifier seen for the first time.
    auto& queue = reuseQueues_[key];
    if (!queue.empty()) {
        // The queue is last-in, first-out: the most recently hidden cell is handed out first. The
        // index path is used only in the error message.
        auto cell = std::static_pointer_cast<UICollectionViewCell>(queue.back());
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    const auto it = cellRegistrations_.find(key);
    if (it == cellRegistrations_.end())
        qFatal(
            "UICollectionView: could not dequeue a cell with identifier \"%s\" (item %lld of section %lld): "
            "register an interface file or a class for the identifier",
            qPrintable(key), indexPath ? static_cast<long long>(indexPath->item()) : -1LL,
            indexPath ? static_cast<long long>(indexPath->section()) : -1LL);
    auto cell = std::dynamic_pointer_cast<UICollectionViewCell>(
        makeFromRegistration(it->second, QStringLiteral("cells \"%1\"").arg(key)));
    if (!cell) qFatal("UICollectionView: the view registered for cells \"%s\" is not a cell", qPrintable(key));
    // Only new cells get their identifier. A reused one keeps its own, which matches because cells
    // are queued under cellKey(reuseIdentifier()).
    cell->setReuseIdentifier(identifier);
    return cell;
}

Ref<UICollectionReusableView> UICollectionView::dequeueReusableSupplementaryViewOfKind(const Ref<NSString>& kind,
                                                                                       const Ref<NSString>& identifier,
                                                                                       const Ref<NSIndexPath>&) {
    const QString key = supplementaryKey(kind, identifier);
    auto& queue = reuseQueues_[key];
    if (!queue.empty()) {
        auto view = queue.back();
        queue.pop_back();
        view->prepareForReuse();
        return view;
    }
    const auto it = supplementaryRegistrations_.find(key);
    if (it == supplementaryRegistrations_.end())
        qFatal(
            "UICollectionView: could not dequeue a view of kind \"%s\" with identifier \"%s\": register an "
            "interface file or a class for the kind and identifier",
            kind ? qPrintable(kind->qString()) : "(null)", identifier ? qPrintable(identifier->qString()) : "(null)");
    auto view = makeFromRegistration(it->second, QStringLiteral("supplementary views \"%1\"").arg(key));
    view->setReuseIdentifier(identifier);
    return view;
}

// ---- data

void UICollectionView::reloadData() {
    // Only marks the reload; the data source is asked nothing until layout or a count query.
    // Selection is dropped because the index paths may no longer mean the same items.
    reloadPending_ = true;
    selected_.clear();
    setNeedsLayout();
}

NSInteger UICollectionView::numberOfSections() {
    // A pending reload runs first, so counts reflect the data source even before any layout.
    if (reloadPending_) reloadIfNeeded();
    return static_cast<NSInteger>(itemCounts_.size());
}

NSInteger UICollectionView::numberOfItemsInSection(NSInteger section) {
    if (reloadPending_) reloadIfNeeded();
    // An out-of-range or negative section yields 0 items.
    if (section < 0 || section >= static_cast<NSInteger>(itemCounts_.size())) return 0;
    return itemCounts_[static_cast<std::size_t>(section)];
}

void UICollectionView::reloadIfNeeded() {
    if (!reloadPending_) return;
    reloadPending_ = false;
    itemCounts_.clear();
    const auto source = dataSource();
    const auto me = self<UICollectionView>();
    if (source) {
        // Negative counts are clamped to 0. Without a data source there are no sections, but
        // visible views are still recycled.
        const NSInteger sections = std::max<NSInteger>(0, source->numberOfSectionsInCollectionView(me));
        itemCounts_.reserve(static_cast<std::size_t>(sections));
        for (NSInteger s = 0; s < sections; ++s)
            itemCounts_.push_back(std::max<NSInteger>(0, source->collectionViewNumberOfItemsInSection(me, s)));
    }
    recycleAll();
    layout_->setCollectionView(me);
    layout_->invalidateLayout();
}

void UICollectionView::layoutSubviews() {
    // Returns while updateVisibleViews is running, so a layout pass started from inside it does
    // nothing.
    if (updating_) return;
    const auto keep = self<UICollectionView>();
    reloadIfNeeded();
    layout_->setCollectionView(keep);
    // A change of bounds size invalidates the layout. The content size is reset only after the
    // layout has been prepared again, then the views are placed.
    if (bounds().size != laidOutSize_) {
        laidOutSize_ = bounds().size;
        layout_->invalidateLayout();
    }
    if (!layout_->isValid()) {
        layout_->prepareIfNeeded();
        setContentSize(layout_->collectionViewContentSize());
    }
    UIScrollView::layoutSubviews();
    updateVisibleViews();
}

// Placing is skipped while a reload is pending or the layout is invalid, leaving it to the next
// layoutSubviews.
void UICollectionView::contentOffsetDidChange() {
    // Scrolling shows other rows: place them now, as the platform lays out on every scroll step.
    if (!reloadPending_ && layout_->isValid()) updateVisibleViews();
}

// Hides and queues every visible view by its reuse key. Unlike updateVisibleViews, it sends no
// did-end-displaying calls.
void UICollectionView::recycleAll() {
    for (auto& [k, cell] : visibleCells_) {
        cell->setHidden(true);
        reuseQueues_[cellKey(cell->reuseIdentifier())].push_back(cell);
    }
    visibleCells_.clear();
    for (auto& [k, view] : visibleSupplementary_) {
        view->setHidden(true);
        reuseQueues_[supplementaryKey(NSStr(std::get<0>(k)), view->reuseIdentifier())].push_back(view);
    }
    visibleSupplementary_.clear();
}

void UICollectionView::placeView(const Ref<UICollectionReusableView>& view,
                                 const Ref<UICollectionViewLayoutAttributes>& attributes) {
    // Attributes are applied before the frame is set. Setting hidden from the attributes also
    // unhides a reused view that recycling had hidden.
    view->applyLayoutAttributes(attributes);
    view->setFrame(attributes->frame());
    if (view->superview().get() != this) addSubview(view);
    view->setHidden(attributes->isHidden());
}

void UICollectionView::updateVisibleViews() {
    if (updating_) return;
    const auto source = dataSource();
    if (!source) return;
    updating_ = true;
    const auto me = self<UICollectionView>();
    const CGRect visible = bounds();
    const auto attributes = layout_->layoutAttributesForElementsInRect(visible);

    // The wanted sets are built first so that departing views are queued before new ones are
    // requested. A data source that dequeues can then reuse the views just hidden.
    std::set<Key> wantedCells;
    std::set<SupplementaryKey> wantedSupplementary;
    for (const auto& a : attributes) {
        if (a->representedElementCategory() == UICollectionElementCategoryCell)
            wantedCells.insert(key(a->indexPath()));
        else if (a->representedElementCategory() == UICollectionElementCategorySupplementaryView)
            wantedSupplementary.insert(
                {a->representedElementKind()->qString(), a->indexPath()->section(), a->indexPath()->item()});
    }
    const auto delegate = this->delegate();
    // Views that left the visible rectangle wait for reuse, hidden.
    for (auto it = visibleCells_.begin(); it != visibleCells_.end();) {
        if (wantedCells.count(it->first)) {
            ++it;
            continue;
        }
        auto cell = it->second;
        const Key gone = it->first;
        // erase returns the next iterator, so the loop goes on safely. The delegate hears about
        // the cell after it is queued.
        it = visibleCells_.erase(it);
        cell->setHidden(true);
        reuseQueues_[cellKey(cell->reuseIdentifier())].push_back(cell);
        if (delegate)
            delegate->collectionViewDidEndDisplayingCellForItemAtIndexPath(
                me, cell, NSIndexPath::indexPathForItem(gone.second, gone.first));
    }
    for (auto it = visibleSupplementary_.begin(); it != visibleSupplementary_.end();) {
        if (wantedSupplementary.count(it->first)) {
            ++it;
            continue;
        }
        auto view = it->second;
        const QString kind = std::get<0>(it->first);
        it = visibleSupplementary_.erase(it);
        view->setHidden(true);
        reuseQueues_[supplementaryKey(NSStr(kind), view->reuseIdentifier())].push_back(view);
    }
    for (const auto& a : attributes) {
        const auto indexPath = a->indexPath();
        if (a->representedElementCategory() == UICollectionElementCategoryCell) {
            const Key k = key(indexPath);
            auto found = visibleCells_.find(k);
            if (found != visibleCells_.end()) {
                placeView(found->second, a);
                continue;
            }
            // The data source is asked only for cells not already on screen. Those already visible
            // are only moved by placeView.
            auto cell = source->collectionViewCellForItemAtIndexPath(me, indexPath);
            if (!cell)
                qFatal("UICollectionView: the data source gave no cell for item %lld of section %lld",
                       static_cast<long long>(indexPath->item()), static_cast<long long>(indexPath->section()));
            // Selection comes from selected_, so a selected cell scrolled back into view shows as
            // selected again. The delegate sees the cell before it is placed.
            cell->setSelected(std::find(selected_.begin(), selected_.end(), k) != selected_.end());
            if (delegate) delegate->collectionViewWillDisplayCellForItemAtIndexPath(me, cell, indexPath);
            placeView(cell, a);
            visibleCells_[k] = cell;
        } else if (a->representedElementCategory() == UICollectionElementCategorySupplementaryView) {
            const SupplementaryKey k{a->representedElementKind()->qString(), indexPath->section(), indexPath->item()};
            auto found = visibleSupplementary_.find(k);
            if (found != visibleSupplementary_.end()) {
                placeView(found->second, a);
                continue;
            }
            auto view = source->collectionViewViewForSupplementaryElementOfKindAtIndexPath(
                me, a->representedElementKind(), indexPath);
            if (!view) continue;
            placeView(view, a);
            // Headers above the cells that scroll under them.
            bringSubviewToFront(view);
            visibleSupplementary_[k] = view;
        }
    }
    updating_ = false;
}

// ---- queries

std::vector<Ref<UICollectionViewCell>> UICollectionView::visibleCells() const {
    std::vector<Ref<UICollectionViewCell>> cells;
    cells.reserve(visibleCells_.size());
    for (const auto& [k, cell] : visibleCells_) cells.push_back(cell);
    return cells;
}

std::vector<Ref<NSIndexPath>> UICollectionView::indexPathsForVisibleItems() const {
    std::vector<Ref<NSIndexPath>> paths;
    paths.reserve(visibleCells_.size());
    // Key holds (section, item), while indexPathForItem takes item first.
    for (const auto& [k, cell] : visibleCells_) paths.push_back(NSIndexPath::indexPathForItem(k.second, k.first));
    return paths;
}

std::vector<Ref<UICollectionReusableView>> UICollectionView::visibleSupplementaryViewsOfKind(
    const Ref<NSString>& kind) const {
    std::vector<Ref<UICollectionReusableView>> views;
    for (const auto& [k, view] : visibleSupplementary_)
        if (kind && std::get<0>(k) == kind->qString()) views.push_back(view);
    return views;
}

Ref<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(const Ref<NSIndexPath>& indexPath) const {
    if (!indexPath) return nullptr;
    const auto it = visibleCells_.find(key(indexPath));
    return it == visibleCells_.end() ? nullptr : it->second;
}

Ref<NSIndexPath> UICollectionView::indexPathForCell(const Ref<UICollectionViewCell>& cell) const {
    for (const auto& [k, visible] : visibleCells_)
        if (visible == cell) return NSIndexPath::indexPathForItem(k.second, k.first);
    return nullptr;
}

// Forces layout first. A flow layout does its own hit test; any other layout is asked for a 1x1
// rect at the point, and only cells whose frame contains the point count.
Ref<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) {
    layoutIfNeeded();
    if (const auto f = flow(layout_)) return f->indexPathForItemAtPoint(point);
    for (const auto& a : layout_->layoutAttributesForElementsInRect(CGRectMake(point.x, point.y, 1, 1)))
        if (a->representedElementCategory() == UICollectionElementCategoryCell &&
            CGRectContainsPoint(a->frame(), point))
            return a->indexPath();
    return nullptr;
}

Ref<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAtIndexPath(
    const Ref<NSIndexPath>& indexPath) {
    layoutIfNeeded();
    return layout_->layoutAttributesForItemAtIndexPath(indexPath);
}

Ref<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForSupplementaryElementOfKind(
    const Ref<NSString>& kind, const Ref<NSIndexPath>& indexPath) {
    layoutIfNeeded();
    return layout_->layoutAttributesForSupplementaryViewOfKind(kind, indexPath);
}

void UICollectionView::scrollToItemAtIndexPath(const Ref<NSIndexPath>& indexPath,
                                               UICollectionViewScrollPosition position, bool animated) {
    const auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
    if (!attributes) return;
    const CGRect frame = attributes->frame();
    const CGFloat height = bounds().size.height;
    // Only the vertical offset moves. With no position flag, the view scrolls the least needed:
    // with height 400, offset 0 and a frame at y 500 and height 100, y becomes 600 - 400 = 200.
    // The result is clamped to the scrollable range.
    CGFloat y = contentOffset().y;
    if (position & UICollectionViewScrollPositionTop)
        y = frame.origin.y;
    else if (position & UICollectionViewScrollPositionBottom)
        y = frame.origin.y + frame.size.height - height;
    else if (position & UICollectionViewScrollPositionCenteredVertically)
        y = frame.origin.y + frame.size.height / 2 - height / 2;
    else if (frame.origin.y < y)
        y = frame.origin.y;
    else if (frame.origin.y + frame.size.height > y + height)
        y = frame.origin.y + frame.size.height - height;
    y = std::clamp(y, minimumContentOffsetY(), maximumContentOffsetY());
    setContentOffset(CGPointMake(contentOffset().x, y), animated);
}

// Counts visible views and those waiting in every reuse queue.
std::size_t UICollectionView::liveReusableViewCount() const {
    std::size_t count = visibleCells_.size() + visibleSupplementary_.size();
    for (const auto& [k, queue] : reuseQueues_) count += queue.size();
    return count;
}

// ---- selection

std::vector<Ref<NSIndexPath>> UICollectionView::indexPathsForSelectedItems() const {
    std::vector<Ref<NSIndexPath>> paths;
    for (const Key& k : selected_) paths.push_back(NSIndexPath::indexPathForItem(k.second, k.first));
    return paths;
}

void UICollectionView::selectItemAtIndexPath(const Ref<NSIndexPath>& indexPath, bool animated,
                                             UICollectionViewScrollPosition position) {
    // Ignored when selection is off. In single-selection mode the others are deselected without
    // delegate calls, iterating a copy because deselecting edits selected_.
    if (!indexPath || !allowsSelection_) return;
    const Key k = key(indexPath);
    if (!allowsMultipleSelection_) {
        for (const Key& old : std::vector<Key>(selected_))
            if (old != k) deselectItemAtIndexPath(NSIndexPath::indexPathForItem(old.second, old.first), false);
    }
    if (std::find(selected_.begin(), selected_.end(), k) == selected_.end()) selected_.push_back(k);
    if (auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(true);
    // Scrolls only when a position other than none is given.
    if (position != UICollectionViewScrollPositionNone) scrollToItemAtIndexPath(indexPath, position, animated);
}

// The animated flag is ignored. Removes every copy of the key and updates the cell if it is
// visible.
void UICollectionView::deselectItemAtIndexPath(const Ref<NSIndexPath>& indexPath, bool) {
    if (!indexPath) return;
    const Key k = key(indexPath);
    selected_.erase(std::remove(selected_.begin(), selected_.end(), k), selected_.end());
    if (auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(false);
}

void UICollectionView::handleTap(CGPoint point) {
    if (!allowsSelection_) return;
    const auto indexPath = indexPathForItemAtPoint(point);
    if (!indexPath) return;
    const auto me = self<UICollectionView>();
    const auto delegate = this->delegate();
    // The delegate can veto the tap before anything changes.
    if (delegate && !delegate->collectionViewShouldSelectItemAtIndexPath(me, indexPath)) return;
    const Key k = key(indexPath);
    // In multiple-selection mode, tapping a selected item deselects it and tells the delegate.
    if (allowsMultipleSelection_ && std::find(selected_.begin(), selected_.end(), k) != selected_.end()) {
        deselectItemAtIndexPath(indexPath, false);
        if (delegate) delegate->collectionViewDidDeselectItemAtIndexPath(me, indexPath);
        return;
    }
    // In single-selection mode each other item is deselected and reported. Tapping the already
    // selected item keeps it selected and calls didSelect again.
    if (!allowsMultipleSelection_) {
        for (const Key& old : std::vector<Key>(selected_)) {
            if (old == k) continue;
            const auto oldPath = NSIndexPath::indexPathForItem(old.second, old.first);
            deselectItemAtIndexPath(oldPath, false);
            if (delegate) delegate->collectionViewDidDeselectItemAtIndexPath(me, oldPath);
        }
    }
    if (std::find(selected_.begin(), selected_.end(), k) == selected_.end()) selected_.push_back(k);
    if (auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(true);
    if (delegate) delegate->collectionViewDidSelectItemAtIndexPath(me, indexPath);
}
