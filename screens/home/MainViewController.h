#pragma once
// The home screen, root of the navigation controller: a two-section grid under a header.
// Section 0 holds the two tools (contact generator, wallet look-alike page); section 1 one
// tile per tutorial article but the last, which the header's right button opens. The header's
// left button shares the application.
//
// ArticleList: the JSON array the content server answers to the article-list request, kept
// whole in dataArray. Each ArticleItem is an object of which "title" (tile text, page title)
// and "urltitle" (the page's absolute address) are read; anything that is no object reads as
// an item with both texts empty.

#include "UICollectionView.h"
#include "UIKit.h"

class MainViewController : public UIViewController,
                           public UICollectionViewDataSource,
                           public UICollectionViewDelegateFlowLayout {
public:
    MainViewController() = default;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Sends the article-list request (once, from viewDidLoad).
    void loadData();

    NSInteger numberOfSectionsInCollectionView(const Ref<UICollectionView>& collectionView) override;
    NSInteger collectionViewNumberOfItemsInSection(const Ref<UICollectionView>& collectionView,
                                                   NSInteger section) override;
    Ref<UICollectionViewCell> collectionViewCellForItemAtIndexPath(const Ref<UICollectionView>& collectionView,
                                                                   const Ref<NSIndexPath>& indexPath) override;
    Ref<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        const Ref<UICollectionView>& collectionView, const Ref<NSString>& kind,
        const Ref<NSIndexPath>& indexPath) override;
    CGSize collectionViewLayoutSizeForItemAtIndexPath(const Ref<UICollectionView>& collectionView,
                                                      const Ref<UICollectionViewLayout>& layout,
                                                      const Ref<NSIndexPath>& indexPath) override;
    CGSize collectionViewLayoutReferenceSizeForHeaderInSection(const Ref<UICollectionView>& collectionView,
                                                               const Ref<UICollectionViewLayout>& layout,
                                                               NSInteger section) override;
    void collectionViewDidSelectItemAtIndexPath(const Ref<UICollectionView>& collectionView,
                                                const Ref<NSIndexPath>& indexPath) override;

    // The header's buttons.
    void share();
    void learn();

    Ref<UICollectionView> collectionView() const { return collectionView_; }
    void setCollectionView(const Ref<UICollectionView>& view) { collectionView_ = view; }
    Ref<NSArray> dataArray() const { return dataArray_; }
    void setDataArray(const Ref<NSArray>& array) { dataArray_ = array; }

    void outletsAndActions(UIOutletActionTable& table) override;

private:
    Ref<UICollectionView> collectionView_;
    Ref<NSArray> dataArray_;
};
