// The home tile from its interface file at the grid's sizes: an article title stays inside its
// tile in at most two lines, cut with "…" when it is longer.

#include "DataFolder.h"
#include "MenuCollectionViewCell.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QtTest>

namespace {
const QString kEllipsis = QStringLiteral("…");

bool contains(CGRect outer, CGRect inner) {
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMinY(inner) >= CGRectGetMinY(outer) &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}
}  // namespace

class TestMenuCollectionViewCell : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;
    Ref<UIWindow> window_;

    Ref<MenuCollectionViewCell> tile(CGSize size, const QString& title) {
        const Ref<NSArray> objects = UINib::nibWithNibName(NSStr(QStringLiteral("MenuCollectionViewCell")))
                                         ->instantiateWithOwner(nullptr, nullptr);
        auto cell = objects ? std::dynamic_pointer_cast<MenuCollectionViewCell>(objects->firstObject()) : nullptr;
        if (!cell) return nullptr;
        window_->addSubview(cell);
        cell->setFrame(CGRectMake(0, 0, size.width, size.height));
        cell->lb()->setText(NSStr(title));
        // The tile's layouts redo themselves on the posted layout requests; run them now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return cell;
    }

private slots:
    void init() {
        window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window_->makeKeyAndVisible();
    }
    void cleanup() { window_.reset(); }

    void labelSettingsFromTheFile() {
        const auto cell = tile(CGSizeMake(187.5, 150), QStringLiteral("标题"));
        QVERIFY(cell);
        QCOMPARE(cell->lb()->numberOfLines(), NSInteger(2));
        QCOMPARE(cell->lb()->lineBreakMode(), NSLineBreakByTruncatingTail);
        QCOMPARE(cell->lb()->textAlignment(), NSTextAlignmentCenter);
    }

    // Tiles of section 1 (187.5 × 150 on a 375-point screen) and of section 0 (187.5 square).
    void titlesStayInsideTheTile_data() {
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        const QString longTitle =
            QStringLiteral("微信朋友圈加粉的十个方法：从零开始教你如何快速积累精准客户并提高成交率");
        QTest::newRow("short") << 150.0 << QStringLiteral("微商起步") << 1 << false;
        QTest::newRow("two lines") << 150.0 << QStringLiteral("微商起步：先想清楚卖什么再去加人") << 2 << false;
        QTest::newRow("long, cut") << 150.0 << longTitle << 2 << true;
        QTest::newRow("long, with emoji") << 150.0 << QStringLiteral("🔥🔥") + longTitle << 2 << true;
        QTest::newRow("long, square tile") << 187.5 << longTitle << 2 << true;
    }
    void titlesStayInsideTheTile() {
        QFETCH(double, height);
        QFETCH(QString, title);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        const auto cell = tile(CGSizeMake(187.5, height), title);
        QVERIFY(cell);
        const Ref<UILabel> label = cell->lb();
        const QStringList shown = label->displayedLines();
        QCOMPARE(shown.size(), lines);
        QCOMPARE(shown.last().endsWith(kEllipsis), cut);
        if (!cut) QCOMPARE(shown.join(QString()), title);
        // The lines fit the label, which lies inside the tile's background under the picture.
        const QFontMetricsF metrics(label->font()->qFont());
        const CGRect frame = label->frame();
        QVERIFY(metrics.height() * shown.size() <= frame.size.height);
        for (const QString& line : shown) QVERIFY(metrics.horizontalAdvance(line) <= frame.size.width);
        const CGRect background = cell->bacView()->bounds();
        QVERIFY2(contains(background, frame), qPrintable(QStringLiteral("label %1,%2 %3×%4")
                                                             .arg(frame.origin.x)
                                                             .arg(frame.origin.y)
                                                             .arg(frame.size.width)
                                                             .arg(frame.size.height)));
        QVERIFY(CGRectGetMinY(frame) >= CGRectGetMaxY(cell->iv()->frame()));
    }
};

QTEST_MAIN(TestMenuCollectionViewCell)
#include "tst_MenuCollectionViewCell.moc"
