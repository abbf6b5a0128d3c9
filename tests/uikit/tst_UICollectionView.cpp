// The collection view and its flow layout on real widgets, offscreen: where cells and headers
// go, how they are reused, selection by tapping, scrolling by dragging and by the wheel.

#include "DataFolder.h"
#include "UICollectionView.h"
#include "UIKit.h"

#include <QtTest>

#include <set>

namespace {

// A cell from the test's interface file: one label, "lb".
class LabelCell : public UICollectionViewCell {
public:
    Ref<UILabel> lb;
    int reuses = 0;
    void prepareForReuse() override {
        UICollectionViewCell::prepareForReuse();
        ++reuses;
    }
    void outletsAndActions(UIOutletActionTable& table) override {
        UICollectionViewCell::outletsAndActions(table);
        table.outlet("lb", lb);
    }
};
QUORVEL_REGISTER_CLASS(LabelCell)

class HeaderView : public UICollectionReusableView {};

// Sections of given item counts, sized like the home grid (square tiles in section 0, lower
// ones after, a header over section 0 only).
class Grid : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    std::vector<NSInteger> counts{2, 3};
    std::vector<std::pair<NSInteger, NSInteger>> selected;
    int headersHandedOut = 0;

    NSInteger numberOfSectionsInCollectionView(const Ref<UICollectionView>&) override {
        return static_cast<NSInteger>(counts.size());
    }
    NSInteger collectionViewNumberOfItemsInSection(const Ref<UICollectionView>&, NSInteger section) override {
        return counts[static_cast<std::size_t>(section)];
    }
    Ref<UICollectionViewCell> collectionViewCellForItemAtIndexPath(const Ref<UICollectionView>& view,
                                                                   const Ref<NSIndexPath>& path) override {
        auto cell =
            std::static_pointer_cast<LabelCell>(view->dequeueReusableCellWithReuseIdentifier(NSStr("cell"), path));
        cell->lb->setText(NSStr(QStringLiteral("%1-%2").arg(path->section()).arg(path->item())));
        return cell;
    }
    Ref<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        const Ref<UICollectionView>& view, const Ref<NSString>& kind, const Ref<NSIndexPath>& path) override {
        ++headersHandedOut;
        return view->dequeueReusableSupplementaryViewOfKind(kind, NSStr("header"), path);
    }
    CGSize collectionViewLayoutSizeForItemAtIndexPath(const Ref<UICollectionView>&, const Ref<UICollectionViewLayout>&,
                                                      const Ref<NSIndexPath>& path) override {
        return path->section() == 0 ? CGSizeMake(187.5, 187.5) : CGSizeMake(187.5, 150);
    }
    CGSize collectionViewLayoutReferenceSizeForHeaderInSection(const Ref<UICollectionView>&,
                                                               const Ref<UICollectionViewLayout>&,
                                                               NSInteger section) override {
        return section == 0 ? CGSizeMake(375, 93.75) : CGSizeMake(375, 0);
    }
    void collectionViewDidSelectItemAtIndexPath(const Ref<UICollectionView>&, const Ref<NSIndexPath>& path) override {
        selected.emplace_back(path->section(), path->item());
    }
};

CGRect frameOf(const Ref<UICollectionView>& view, NSInteger section, NSInteger item) {
    const auto attributes = view->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(item, section));
    return attributes ? attributes->frame() : CGRectNull;
}

}  // namespace

Q_DECLARE_METATYPE(CGRect)

class TestCollectionView : public QObject {
    Q_OBJECT

private:
    DataFolder dataFolder_;
    Ref<UIWindow> window_;
    std::shared_ptr<Grid> grid_;
    Ref<UICollectionView> view_;

    Ref<UICollectionView> makeView(CGRect frame) {
        auto layout = std::make_shared<UICollectionViewFlowLayout>();
        layout->setSectionInset(UIEdgeInsetsMake(10, 0, 0, 0));
        layout->setMinimumLineSpacing(0);
        layout->setMinimumInteritemSpacing(0);
        auto view = std::make_shared<UICollectionView>(frame, layout);
        view->setDataSource(grid_);
        view->setDelegate(grid_);
        view->registerNib(UINib::nibWithNibName(NSStr("TestLabelCell")), NSStr("cell"));
        view->registerClassForSupplementaryViewOfKind([] { return std::make_shared<HeaderView>(); },
                                                      UICollectionElementKindSectionHeader, NSStr("header"));
        window_->addSubview(view);
        return view;
    }

    std::set<std::pair<NSInteger, NSInteger>> visibleKeys() const {
        std::set<std::pair<NSInteger, NSInteger>> keys;
        for (const auto& path : view_->indexPathsForVisibleItems()) keys.insert({path->section(), path->item()});
        return keys;
    }

    // What should be on screen: every item whose frame meets the visible rectangle.
    std::set<std::pair<NSInteger, NSInteger>> expectedKeys() const {
        std::set<std::pair<NSInteger, NSInteger>> keys;
        const CGRect visible = view_->bounds();
        for (NSInteger s = 0; s < static_cast<NSInteger>(grid_->counts.size()); ++s)
            for (NSInteger i = 0; i < grid_->counts[static_cast<std::size_t>(s)]; ++i) {
                const CGRect f = frameOf(view_, s, i);
                if (f.origin.y < CGRectGetMaxY(visible) && CGRectGetMaxY(f) > visible.origin.y) keys.insert({s, i});
            }
        return keys;
    }

private slots:
    void initTestCase() { UIView::setAnimationsEnabled(false); }

    void init() {
        window_ = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        window_->makeKeyAndVisible();
        grid_ = std::make_shared<Grid>();
        view_ = makeView(CGRectMake(0, 0, 375, 603));
    }

    void cleanup() {
        view_.reset();
        grid_.reset();
        window_.reset();
    }

    void flowLayoutPlacesTilesLineByLine_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("item");
        QTest::addColumn<CGRect>("frame");
        // Header 93.75 high, then the section inset (10), then lines of tiles without gaps.
        QTest::newRow("first tool") << 0 << 0 << CGRectMake(0, 103.75, 187.5, 187.5);
        QTest::newRow("second tool") << 0 << 1 << CGRectMake(187.5, 103.75, 187.5, 187.5);
        QTest::newRow("first article") << 1 << 0 << CGRectMake(0, 301.25, 187.5, 150);
        QTest::newRow("second article") << 1 << 1 << CGRectMake(187.5, 301.25, 187.5, 150);
        // Alone on its line: the flow layout spreads a line over the width, so it sits in the middle.
        QTest::newRow("lone last article") << 1 << 2 << CGRectMake(93.75, 451.25, 187.5, 150);
    }

    void flowLayoutPlacesTilesLineByLine() {
        QFETCH(int, section);
        QFETCH(int, item);
        QFETCH(CGRect, frame);
        QCOMPARE(frameOf(view_, section, item), frame);
        // The cell on screen has that frame too.
        const auto cell = view_->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, section));
        QVERIFY(cell);
        QCOMPARE(cell->frame(), frame);
        QVERIFY(cell->widget()->isVisible());
    }

    void headerSpansTheWidthAndOnlySectionsWithAHeightGetOne() {
        view_->layoutIfNeeded();
        const auto header = view_->layoutAttributesForSupplementaryElementOfKind(UICollectionElementKindSectionHeader,
                                                                                 NSIndexPath::indexPathForItem(0, 0));
        QCOMPARE(header->frame(), CGRectMake(0, 0, 375, 93.75));
        QCOMPARE(view_->visibleSupplementaryViewsOfKind(UICollectionElementKindSectionHeader).size(), std::size_t(1));
        QCOMPARE(view_->contentSize(), CGSizeMake(375, 601.25));
    }

    void contentInsetKeepsShortContentBelowIt() {
        view_->setContentInset(UIEdgeInsetsMake(20, 0, 0, 0));
        view_->layoutIfNeeded();
        // Content shorter than the view rests at the top inset.
        QCOMPARE(view_->contentOffset().y, -20.0);
        const auto header = view_->visibleSupplementaryViewsOfKind(UICollectionElementKindSectionHeader).front();
        QCOMPARE(header->widget()->mapTo(view_->widget(), QPoint(0, 0)), QPoint(0, 20));
    }

    void reloadDataAsksAgainAtTheNextLayoutAndClearsSelection() {
        view_->layoutIfNeeded();
        view_->selectItemAtIndexPath(NSIndexPath::indexPathForItem(0, 1), false, UICollectionViewScrollPositionNone);
        QCOMPARE(view_->indexPathsForSelectedItems().size(), std::size_t(1));
        grid_->counts = {2, 1};
        view_->reloadData();
        QVERIFY(view_->indexPathsForSelectedItems().empty());
        QCOMPARE(view_->numberOfItemsInSection(1), 1);
        view_->layoutIfNeeded();
        QCOMPARE(visibleKeys(), (std::set<std::pair<NSInteger, NSInteger>>{{0, 0}, {0, 1}, {1, 0}}));
        // The cells taken from the queue show the new data, none of the old.
        const auto cell =
            std::static_pointer_cast<LabelCell>(view_->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 1)));
        QCOMPARE(cell->lb->text()->qString(), QStringLiteral("1-0"));
    }

    void reuseKeepsTheLiveViewsBoundedWhileScrollingTenThousandItems() {
        grid_->counts = {2, 10000};
        view_->reloadData();
        view_->layoutIfNeeded();
        std::size_t mostLive = 0;
        int steps = 0;
        for (CGFloat y = view_->minimumContentOffsetY(); y < view_->maximumContentOffsetY(); y += 97) {
            view_->setContentOffset(CGPointMake(0, y));
            mostLive = std::max(mostLive, view_->liveReusableViewCount());
            if (++steps % 250 == 0) {
                QCOMPARE(visibleKeys(), expectedKeys());
                // Every cell shows its own item, whatever it showed before.
                for (const auto& cell : view_->visibleCells()) {
                    const auto path = view_->indexPathForCell(cell);
                    QCOMPARE(std::static_pointer_cast<LabelCell>(cell)->lb->text()->qString(),
                             QStringLiteral("%1-%2").arg(path->section()).arg(path->item()));
                }
            }
        }
        view_->setContentOffset(CGPointMake(0, view_->maximumContentOffsetY()));
        QCOMPARE(visibleKeys(), expectedKeys());
        QVERIFY(visibleKeys().count({1, 9999}));
        // 603 points show at most five lines of two, one more line entering: a dozen and a header.
        QVERIFY2(mostLive <= 16, qPrintable(QString::number(mostLive)));
        QCOMPARE(view_->contentSize().height, 93.75 + 10 + 187.5 + 10 + 5000 * 150);
    }

    void tapSelectsTheItemUnderTheFinger() {
        view_->layoutIfNeeded();
        const auto cell = view_->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 1));
        QTest::mouseClick(std::static_pointer_cast<LabelCell>(cell)->lb->widget(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(grid_->selected, (std::vector<std::pair<NSInteger, NSInteger>>{{1, 1}}));
        QVERIFY(cell->isSelected());
        // A tap in the header, outside any item, selects nothing.
        QTest::mouseClick(view_->widget(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(grid_->selected.size(), std::size_t(1));
        // Another item: the first is deselected.
        QTest::mouseClick(view_->widget(), Qt::LeftButton, {}, QPoint(10, 120));
        QCOMPARE(grid_->selected.back(), (std::pair<NSInteger, NSInteger>{0, 0}));
        QVERIFY(!cell->isSelected());
        QCOMPARE(view_->indexPathsForSelectedItems().size(), std::size_t(1));
    }

    void dragScrollsWithoutSelectingAndStopsAtTheEnds() {
        grid_->counts = {2, 40};
        view_->reloadData();
        view_->layoutIfNeeded();
        QWidget* surface = view_->widget();
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 400));
        QTest::mouseMove(surface, QPoint(100, 390));
        QTest::mouseMove(surface, QPoint(100, 250));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(100, 250));
        QCOMPARE(view_->contentOffset().y, 150.0);
        QVERIFY(grid_->selected.empty());
        QVERIFY(view_->isShowingVerticalScrollIndicator());
        QTRY_VERIFY(!view_->isShowingVerticalScrollIndicator());
        // Dragging down past the top stops at the top.
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(surface, QPoint(100, 120));
        QTest::mouseMove(surface, QPoint(100, 500));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(100, 500));
        QCOMPARE(view_->contentOffset().y, 0.0);
        // The wheel, past the bottom: stops at the bottom.
        for (int i = 0; i < 200; ++i) {
            QWheelEvent wheel(QPointF(100, 300), surface->mapToGlobal(QPointF(100, 300)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(surface, &wheel);
        }
        QCOMPARE(view_->contentOffset().y, view_->maximumContentOffsetY());
        QVERIFY(visibleKeys().count({1, 39}));
    }

    void aGoneDataSourceOrDelegateIsNotAsked() {
        view_->layoutIfNeeded();
        grid_.reset();
        view_->reloadData();
        view_->layoutIfNeeded();  // must not reach the destroyed data source
        QTest::mouseClick(view_->widget(), Qt::LeftButton, {}, QPoint(10, 120));
        QCOMPARE(view_->numberOfSections(), 0);
    }
};

QTEST_MAIN(TestCollectionView)
#include "tst_UICollectionView.moc"
