#include "MainViewController.h"

#include "HeaderCollectionReusableView.h"
#include "MenuCollectionViewCell.h"
#include "MyColor.h"
#include "MyCustomDictionary.h"
#include "MyCustomImage.h"
#include "QuickAddBookViewController.h"
#include "TTRequestOperationManager.h"
#include "TTUmengManager.h"
#include "WebViewController.h"
#include "YuEViewController.h"

namespace {

const Ref<NSString> kReuseIdentifier = NSStr(QStringLiteral("home"));

// The article-list request: a POST without parameters under the content server's root.
Ref<NSString> articleListAddress() {
    QString root = NSBundle::mainBundle().stringForKey(QStringLiteral("ContentServerRoot"));
    if (!root.endsWith(u'/')) root += u'/';
    return NSStr(root + QStringLiteral("index.php?r=article/App"));
}

CGSize screenSize() { return UIScreen::mainScreen()->bounds().size; }

// Half the screen width, through single precision as the layout arithmetic does it.
CGFloat halfWidth() { return static_cast<CGFloat>(static_cast<float>(screenSize().width * 0.5)); }

// An ArticleItem of the list; an element that is no object reads as an empty item.
Ref<NSDictionary> articleAt(const Ref<NSArray>& list, NSInteger index) {
    if (!list || index < 0) return nullptr;
    return as<NSDictionary>(list->objectAtIndex(static_cast<NSUInteger>(index)));
}

Ref<WebViewController> articlePage(const Ref<NSDictionary>& item) {
    auto page = std::make_shared<WebViewController>();
    page->setUrlStr(MyCustomDictionary::stringForKey(item, QStringLiteral("urltitle")));
    page->setUrlTitle(MyCustomDictionary::stringForKey(item, QStringLiteral("title")));
    return page;
}

}  // namespace

void MainViewController::outletsAndActions(UIOutletActionTable& table) {
    UIViewController::outletsAndActions(table);
    table.action("share", [this] { share(); });
    table.action("learn", [this] { learn(); });
}

void MainViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const CGSize screen = screenSize();
    const CGFloat w = screen.width;
    const CGFloat wHalf = halfWidth();

    view()->setBackgroundColor(MyColor::styleListBackGrayColor());
    setAutomaticallyAdjustsScrollViewInsets(false);

    auto titleView = std::make_shared<UIImageView>(CGRectMake(0, 0, 100, 24));
    titleView->setImage(UIImage::imageNamed(NSStr(QStringLiteral("Quorvel"))));
    navigationItem()->setTitleView(titleView);

    navigationItem()->setBackBarButtonItem(
        std::make_shared<UIBarButtonItem>(NSStr(QStringLiteral("返回")), UIBarButtonItemStylePlain, nullptr, SEL()));

    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setItemSize(CGSizeMake(wHalf, wHalf));
    layout->setScrollDirection(UICollectionViewScrollDirectionVertical);
    layout->setSectionInset(UIEdgeInsetsMake(10, 0, 0, 0));
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    layout->setHeaderReferenceSize(CGSizeMake(w, w * 0.8));

    collectionView_ = std::make_shared<UICollectionView>(CGRectMake(0, 0, w, screen.height - 64), layout);
    const auto me = self<MainViewController>();
    collectionView_->setDelegate(me);
    collectionView_->setDataSource(me);
    collectionView_->setShowsVerticalScrollIndicator(true);
    view()->addSubview(collectionView_);
    collectionView_->setBackgroundColor(MyColor::styleListBackGrayColor());
    collectionView_->setContentInset(UIEdgeInsetsMake(20, 0, 0, 0));

    collectionView_->registerNibForSupplementaryViewOfKind(
        UINib::nibWithNibName(NSStr(QStringLiteral("HeaderCollectionReusableView"))),
        UICollectionElementKindSectionHeader, kReuseIdentifier);
    collectionView_->registerNib(UINib::nibWithNibName(NSStr(QStringLiteral("MenuCollectionViewCell"))),
                                 kReuseIdentifier);

    loadData();
}

void MainViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->navigationBar()->setBackgroundImage(MyCustomImage::imageWithColor(UIColor::whiteColor()),
                                                        UIBarMetricsDefault);
    UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyleDefault);
}

void MainViewController::loadData() {
    const auto me = self<MainViewController>();
    TTRequestOperationManager::POST(
        articleListAddress(), nullptr,
        [me](const id& responseObject) {
            const auto list = as<NSArray>(responseObject);
            me->setDataArray(NSArray::arrayWithObjects(list ? list->items() : std::vector<id>{}));
            me->collectionView()->reloadData();
        },
        [](const Ref<NSError>&) {});
}

NSInteger MainViewController::numberOfSectionsInCollectionView(const Ref<UICollectionView>&) { return 2; }

NSInteger MainViewController::collectionViewNumberOfItemsInSection(const Ref<UICollectionView>&, NSInteger section) {
    if (section == 0) return 2;
    if (!dataArray_ || dataArray_->count() < 2) return 0;
    return static_cast<NSInteger>(dataArray_->count()) - 1;
}

Ref<UICollectionViewCell> MainViewController::collectionViewCellForItemAtIndexPath(
    const Ref<UICollectionView>& collectionView, const Ref<NSIndexPath>& indexPath) {
    auto cell =
        as<MenuCollectionViewCell>(collectionView->dequeueReusableCellWithReuseIdentifier(kReuseIdentifier, indexPath));
    if (!cell) return nullptr;
    if (indexPath->section() == 0) {
        cell->bacView()->setBackgroundColor(UIColor::colorWithRed(92 / 255.0, 200 / 255.0, 40 / 255.0, 1));
        if (indexPath->row() == 0) {
            cell->iv()->setImage(UIImage::imageNamed(NSStr(QStringLiteral("快速加粉"))));
            cell->lb()->setText(NSStr(QStringLiteral("快速加粉")));
        } else {
            cell->iv()->setImage(UIImage::imageNamed(NSStr(QStringLiteral("zhuangbi"))));
            cell->lb()->setText(NSStr(QStringLiteral("装B神器")));
        }
    } else {
        cell->bacView()->setBackgroundColor(UIColor::colorWithRed(50 / 255.0, 132 / 255.0, 250 / 255.0, 1));
        cell->iv()->setImage(UIImage::imageNamed(NSStr(QStringLiteral("cell_%1").arg(indexPath->row() + 2))));
        cell->lb()->setText(
            MyCustomDictionary::stringForKey(articleAt(dataArray_, indexPath->row()), QStringLiteral("title")));
    }
    return cell;
}

Ref<UICollectionReusableView> MainViewController::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    const Ref<UICollectionView>& collectionView, const Ref<NSString>&, const Ref<NSIndexPath>& indexPath) {
    auto header = as<HeaderCollectionReusableView>(collectionView->dequeueReusableSupplementaryViewOfKind(
        UICollectionElementKindSectionHeader, kReuseIdentifier, indexPath));
    if (!header) return nullptr;
    // Handed out again after each scroll; the same target and action are kept only once.
    const auto me = self<MainViewController>();
    header->leftBtn()->addTarget(me, "share", UIControlEventTouchUpInside);
    header->rightBtn()->addTarget(me, "learn", UIControlEventTouchUpInside);
    return header;
}

CGSize MainViewController::collectionViewLayoutSizeForItemAtIndexPath(const Ref<UICollectionView>&,
                                                                      const Ref<UICollectionViewLayout>&,
                                                                      const Ref<NSIndexPath>& indexPath) {
    const CGFloat wHalf = halfWidth();
    if (indexPath->section() == 0) return CGSizeMake(wHalf, wHalf);
    return CGSizeMake(wHalf, wHalf * 0.8);
}

CGSize MainViewController::collectionViewLayoutReferenceSizeForHeaderInSection(const Ref<UICollectionView>&,
                                                                               const Ref<UICollectionViewLayout>&,
                                                                               NSInteger section) {
    const CGFloat w = screenSize().width;
    if (section == 0) return CGSizeMake(w, w * 0.25);
    return CGSizeMake(w, 0);
}

void MainViewController::collectionViewDidSelectItemAtIndexPath(const Ref<UICollectionView>&,
                                                                const Ref<NSIndexPath>& indexPath) {
    const auto navigation = navigationController();
    if (!navigation) return;
    if (indexPath->section() == 0) {
        if (indexPath->row() == 0)
            navigation->pushViewController(std::make_shared<QuickAddBookViewController>(), true);
        else
            navigation->pushViewController(std::make_shared<YuEViewController>(), true);
        return;
    }
    navigation->pushViewController(articlePage(articleAt(dataArray_, indexPath->row())), true);
}

void MainViewController::share() {
    TTUmengManager::shareContentWithTitle(
        NSStr(QStringLiteral("Quorvel")), NSStr(NSBundle::mainBundle().stringForKey(QStringLiteral("AppStoreLink"))),
        NSStr(QStringLiteral("Quorvel朋友圈加粉神器 -Quorvel")),
        UIImage::imageNamed(NSStr(QStringLiteral("iconnn.jpg"))), {}, self<MainViewController>());
}

void MainViewController::learn() {
    Ref<WebViewController> page;
    if (dataArray_ && dataArray_->count() > 0)
        page = articlePage(articleAt(dataArray_, static_cast<NSInteger>(dataArray_->count()) - 1));
    else
        page = std::make_shared<WebViewController>();
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
