// Labels as the platform draws them: how many lines, where the text is cut, the navigation
// bar's title, and emoji in colour; on real widgets offscreen.

#include "DataFolder.h"
#include "UIKit.h"

#include <QFontMetricsF>
#include <QtTest>

namespace {
const QString kEllipsis = QStringLiteral("…");
// Thirty-six characters that no line of a 200-point label holds at size 20.
const QString kLongTitle = QStringLiteral("微信朋友圈加粉的十个方法：从零开始教你如何快速积累精准客户并提高成交率");

QFontMetricsF metricsOf(const Ref<UILabel>& label) { return QFontMetricsF(label->font()->qFont()); }

// Rows of the image that hold any pixel darker than the background.
std::vector<int> inkedRows(const QImage& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                rows.push_back(y);
                break;
            }
    return rows;
}
}  // namespace

class LabelTest : public QObject {
    Q_OBJECT
    DataFolder dataFolder_;

private slots:
    void initTestCase() { UIView::setAnimationsEnabled(false); }

    void linesAndCuts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("numberOfLines");
        QTest::addColumn<int>("modeValue");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("expectedLines");
        // Where the ellipsis goes: "end", "start", "middle" or "none".
        QTest::addColumn<QString>("cut");
        QTest::newRow("two lines, the tail cut")
            << kLongTitle << 2 << int(NSLineBreakByTruncatingTail) << 200.0 << 2 << "end";
        QTest::newRow("no limit wraps freely")
            << kLongTitle << 0 << int(NSLineBreakByTruncatingTail) << 400.0 << 4 << "none";
        QTest::newRow("one line, the tail cut")
            << kLongTitle << 1 << int(NSLineBreakByTruncatingTail) << 200.0 << 1 << "end";
        QTest::newRow("short text in two lines")
            << QStringLiteral("短标题") << 2 << int(NSLineBreakByTruncatingTail) << 200.0 << 1 << "none";
        QTest::newRow("no limit, but only two lines fit the height")
            << kLongTitle << 0 << int(NSLineBreakByTruncatingTail) << 70.0 << 2 << "end";
        QTest::newRow("one line, the head cut")
            << kLongTitle << 1 << int(NSLineBreakByTruncatingHead) << 200.0 << 1 << "start";
        QTest::newRow("one line, the middle cut")
            << kLongTitle << 1 << int(NSLineBreakByTruncatingMiddle) << 200.0 << 1 << "middle";
        QTest::newRow("two lines, clipped") << kLongTitle << 2 << int(NSLineBreakByClipping) << 200.0 << 2 << "none";
        QTest::newRow("two lines, word wrapping")
            << kLongTitle << 2 << int(NSLineBreakByWordWrapping) << 200.0 << 2 << "none";
        QTest::newRow("a line end in a one-line label")
            << QStringLiteral("第一行\n第二行") << 1 << int(NSLineBreakByTruncatingTail) << 200.0 << 1 << "end";
        QTest::newRow("Latin words, two lines")
            << QStringLiteral("The quick brown fox jumps over the lazy dog and runs far away from here") << 2
            << int(NSLineBreakByTruncatingTail) << 200.0 << 2 << "end";
    }
    void linesAndCuts() {
        QFETCH(QString, text);
        QFETCH(int, numberOfLines);
        QFETCH(int, modeValue);
        const auto mode = static_cast<NSLineBreakMode>(modeValue);
        QFETCH(double, height);
        QFETCH(int, expectedLines);
        QFETCH(QString, cut);
        const CGFloat width = 200;
        auto label = std::make_shared<UILabel>(CGRectMake(0, 0, width, height));
        label->setFont(UIFont::systemFontOfSize(20));
        label->setNumberOfLines(numberOfLines);
        label->setLineBreakMode(mode);
        label->setText(NSStr(text));
        const QStringList lines = label->displayedLines();
        QCOMPARE(lines.size(), expectedLines);
        const QFontMetricsF metrics = metricsOf(label);
        QVERIFY(metrics.height() * lines.size() <= height);
        const QString flat = QString(text).replace(u'\n', u' ');
        if (cut == QLatin1String("none")) {
            // Every line but a clipped one is inside the width, and each continues the text.
            qsizetype at = 0;
            for (const QString& line : lines) {
                if (mode != NSLineBreakByClipping) QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
                at = flat.indexOf(line, at);
                QVERIFY2(at >= 0, qPrintable(line));
                at += line.size();
            }
            if (mode == NSLineBreakByClipping) QVERIFY(metrics.horizontalAdvance(lines.last()) > width);
            if (numberOfLines == 0 || lines.size() < numberOfLines) QCOMPARE(lines.join(QString()), flat);
            return;
        }
        for (const QString& line : lines) QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        QCOMPARE(lines.join(QString()).count(kEllipsis), 1);
        const QString last = lines.last();
        if (cut == QLatin1String("end")) {
            QVERIFY(last.endsWith(kEllipsis));
            const auto withoutSpaces = [](QString s) { return s.remove(u' '); };
            QVERIFY(withoutSpaces(flat).startsWith(withoutSpaces(lines.join(QString()).chopped(1))));
            // Words stay whole where a line wraps.
            if (flat.contains(u' ') && lines.size() > 1) QCOMPARE(flat.at(lines.first().size()), QChar(u' '));
        } else if (cut == QLatin1String("start")) {
            QVERIFY(last.startsWith(kEllipsis));
            QVERIFY(flat.endsWith(last.mid(1)));
        } else {
            const qsizetype e = last.indexOf(kEllipsis);
            QVERIFY(e > 0 && e < last.size() - 1);
            QVERIFY(flat.startsWith(last.left(e)));
            QVERIFY(flat.endsWith(last.mid(e + 1)));
        }
    }

    // The drawn text is the label's lines: two bands of ink centred in a three-line-high
    // label, and nothing above or below them.
    void drawsItsLinesCentred() {
        auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 100));
        label->setFont(UIFont::systemFontOfSize(20));
        label->setBackgroundColor(UIColor::whiteColor());
        label->setNumberOfLines(2);
        label->setText(NSStr(kLongTitle));
        const QImage image = label->widget()->grab().toImage();
        const qreal lineHeight = metricsOf(label).height();
        const std::vector<int> rows = inkedRows(image);
        QVERIFY(!rows.empty());
        const qreal top = (100 - 2 * lineHeight) / 2;
        QVERIFY2(rows.front() >= top - 1 && rows.back() <= top + 2 * lineHeight + 1,
                 qPrintable(QStringLiteral("ink from %1 to %2").arg(rows.front()).arg(rows.back())));
        // Both lines have ink.
        QVERIFY(rows.back() > top + lineHeight);
    }

    void measuresWithItsLimits() {
        auto label = std::make_shared<UILabel>();
        label->setFont(UIFont::systemFontOfSize(20));
        label->setText(NSStr(kLongTitle));
        const qreal lineHeight = metricsOf(label).height();
        // One line: the whole text, whatever the width asked for.
        QCOMPARE(label->sizeThatFits(CGSizeMake(100, 0)).width,
                 std::ceil(metricsOf(label).horizontalAdvance(kLongTitle)));
        label->setNumberOfLines(2);
        QCOMPARE(label->sizeThatFits(CGSizeMake(200, 0)).height, std::ceil(2 * lineHeight));
        label->setNumberOfLines(0);
        QCOMPARE(label->sizeThatFits(CGSizeMake(200, 0)).height, std::ceil(4 * lineHeight));
        QVERIFY(label->sizeThatFits(CGSizeMake(200, 0)).width <= 200);
    }

    // A long title shares the bar with the back button and the right button: it is cut with
    // "…" between them; a title that fits only off the centre moves; a short one is centred.
    void navigationBarTitle() {
        auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        auto home = std::make_shared<UIViewController>();
        home->navigationItem()->setTitle(NSStr(QStringLiteral("首页")));
        auto nav = std::make_shared<UINavigationController>(home);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        auto page = std::make_shared<UIViewController>();
        page->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
            NSStr(QStringLiteral("零钱明细")), UIBarButtonItemStylePlain, nullptr, QString()));
        nav->pushViewController(page, false);
        const Ref<UINavigationBar> bar = nav->navigationBar();
        const Ref<UILabel> title = bar->titleLabel();
        const CGFloat barWidth = bar->bounds().size.width;
        const CGFloat leftEdge = CGRectGetMaxX(bar->backButton()->frame());
        const CGFloat rightEdge = CGRectGetMinX(bar->rightButton()->frame());
        const QFontMetricsF metrics = metricsOf(title);

        page->navigationItem()->setTitle(NSStr(QStringLiteral("零钱")));
        QCOMPARE(title->displayedLines(), QStringList{QStringLiteral("零钱")});
        QCOMPARE(CGRectGetMidX(title->frame()), barWidth / 2);

        page->navigationItem()->setTitle(NSStr(kLongTitle));
        QCOMPARE(title->displayedLines().size(), 1);
        QVERIFY(title->displayedLines().first().endsWith(kEllipsis));
        QVERIFY(metrics.horizontalAdvance(title->displayedLines().first()) <= title->frame().size.width);
        QVERIFY(CGRectGetMinX(title->frame()) >= leftEdge);
        QVERIFY(CGRectGetMaxX(title->frame()) <= rightEdge);

        // Longer than the room around the centre, shorter than the room between the buttons.
        const CGFloat centredRoom = 2 * std::min(barWidth / 2 - leftEdge, rightEdge - barWidth / 2);
        QString offCentre;
        for (const QChar c : kLongTitle) {
            if (metrics.horizontalAdvance(offCentre + c) >= rightEdge - leftEdge - 16) break;
            offCentre += c;
        }
        QVERIFY(metrics.horizontalAdvance(offCentre) > centredRoom);
        page->navigationItem()->setTitle(NSStr(offCentre));
        QCOMPARE(title->displayedLines(), QStringList{offCentre});
        QVERIFY(CGRectGetMinX(title->frame()) >= leftEdge);
        QVERIFY(CGRectGetMaxX(title->frame()) <= rightEdge);
        QVERIFY(CGRectGetMidX(title->frame()) != barWidth / 2);
    }

    // Emoji come from the colour emoji font: some of the drawn pixels are neither grey nor
    // black, where the text's own colour is black on white.
    void emojiInColour() {
        auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 60));
        label->setFont(UIFont::boldSystemFontOfSize(30));
        label->setBackgroundColor(UIColor::whiteColor());
        label->setText(NSStr(QStringLiteral("标题😀")));
        const QImage image = label->widget()->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.hsvSaturation() > 100 && c.value() > 100) ++coloured;
            }
        QVERIFY2(coloured > 50, qPrintable(QString::number(coloured)));
        // Without the emoji the same label is black and grey only.
        label->setText(NSStr(QStringLiteral("标题")));
        const QImage plain = label->widget()->grab().toImage();
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) QVERIFY(plain.pixelColor(x, y).hsvSaturation() < 20);
    }
};

QTEST_MAIN(LabelTest)
#include "tst_UILabel.moc"
