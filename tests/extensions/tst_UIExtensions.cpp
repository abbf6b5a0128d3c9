// The colour, image, view and button extensions.

#include "DDStyleButton.h"
#include "DataFolder.h"
#include "MyColor.h"
#include "MyCustomImage.h"
#include "MyView.h"
#include "Shake.h"

#include <QtTest>

Q_DECLARE_METATYPE(CGSize)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {
Ref<UIColor> rgb(int r, int g, int b) {
    return UIColor::colorWithRed(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                                 static_cast<float>(b) / 255.0f, 1);
}

// A W x H image of scale 1 whose pixel (x, y) has red x and green y, so a cut tells where it came from.
Ref<UIImage> coordinateImage(int w, int h, CGFloat scale = 1, UIImageOrientation orientation = UIImageOrientationUp) {
    QImage pixels(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.setPixel(x, y, qRgb(x, y, 7));
    return UIImage::imageWithCGImage(std::make_shared<const CGImage>(pixels), scale, orientation);
}

QRect cutOf(const Ref<UIImage>& result) {
    const QImage& px = result->CGImage()->qImage();
    const QRgb first = px.pixel(0, 0);
    return QRect(qRed(first), qGreen(first), px.width(), px.height());
}

// Records what an animation tells its delegate.
class DelegateView : public UIView {
public:
    using UIView::UIView;
    std::vector<std::pair<Ref<CAAnimation>, bool>> stops;
    void animationDidStop(const Ref<CAAnimation>& a, bool finished) override { stops.emplace_back(a, finished); }
};

std::vector<double> numbers(const Ref<NSArray>& array) {
    std::vector<double> out;
    for (const id& o : *array) out.push_back(as<NSNumber>(o)->doubleValue());
    return out;
}

QColor pixelAt(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }
}  // namespace

class UIExtensionsTest : public QObject {
    Q_OBJECT
    DataFolder dataFolder_;

private slots:
    // ---- MyColor

    void hexColour_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNil");
        QTest::addColumn<QString>("expected");  // "pink", "gray", "white" or "r,g,b"
        QTest::newRow("#E35F93") << "#E35F93" << false << "pink";
        QTest::newRow("lower case, no hash") << "e35f93" << false << "pink";
        QTest::newRow("blank before, line end after") << " #e35f93\n" << false << "pink";
        QTest::newRow("#EEEBEC") << "#EEEBEC" << false << "gray";
        QTest::newRow("five characters") << "E35F9" << false << "white";
        QTest::newRow("hash and five") << "#E35F9" << false << "white";
        QTest::newRow("#ABC") << "#ABC" << false << "white";
        QTest::newRow("eight characters") << "E35F93FF" << false << "white";
        QTest::newRow("two hashes") << "##E35F93" << false << "white";
        QTest::newRow("nil") << QString() << true << "white";
        QTest::newRow("empty") << "" << false << "white";
        QTest::newRow("scanner stops at the first non-hex digit") << "1Z0000" << false << "1,0,0";
        QTest::newRow("full-width blank trimmed") << QString::fromUtf16(u"\u3000000000") << false << "0,0,0";
    }
    void hexColour() {
        QFETCH(QString, text);
        QFETCH(bool, isNil);
        QFETCH(QString, expected);
        const Ref<UIColor> c = MyColor::colorWithHexString(isNil ? nullptr : NSStr(text));
        QVERIFY(c);
        Ref<UIColor> want;
        if (expected == "pink")
            want = MyColor::stylePinkColor();
        else if (expected == "gray")
            want = MyColor::styleListBackGrayColor();
        else if (expected == "white")
            want = UIColor::whiteColor();
        else {
            const QStringList p = expected.split(',');
            want = rgb(p[0].toInt(), p[1].toInt(), p[2].toInt());
        }
        QVERIFY2(c->isEqual(*want), qPrintable(describe(c) + " != " + describe(want)));
    }

    void fixedColours() {
        // Each component is the whole number divided by 255 in single precision, widened.
        CGFloat r, g, b, a;
        MyColor::stylePinkColor()->getRed(&r, &g, &b, &a);
        QCOMPARE(r, static_cast<double>(227.0f / 255.0f));
        QCOMPARE(g, static_cast<double>(95.0f / 255.0f));
        QCOMPARE(b, static_cast<double>(147.0f / 255.0f));
        QCOMPARE(a, 1.0);
        MyColor::styleListBackGrayColor()->getRed(&r, &g, &b, &a);
        QCOMPARE(r, static_cast<double>(238.0f / 255.0f));
        QVERIFY(MyColor::stylePinkColor() != MyColor::stylePinkColor());               // a new object on every call
        QVERIFY(!UIColor::whiteColor()->isEqual(*UIColor::colorWithRed(1, 1, 1, 1)));  // spaces differ
    }

    // ---- MyCustomImage

    void centreCut_data() {
        QTest::addColumn<CGSize>("target");
        QTest::addColumn<QRect>("cut");
        QTest::newRow("square") << CGSizeMake(100, 100) << QRect(50, 0, 100, 100);
        QTest::newRow("wider than the image") << CGSizeMake(400, 100) << QRect(0, 25, 200, 50);
        QTest::newRow("same ratio") << CGSizeMake(2, 1) << QRect(0, 0, 200, 100);
        // 87.5 .. 112.5 is widened to whole pixels, 87 .. 113.
        QTest::newRow("tall") << CGSizeMake(1, 4) << QRect(87, 0, 26, 100);
    }
    void centreCut() {
        QFETCH(CGSize, target);
        QFETCH(QRect, cut);
        const Ref<UIImage> result = MyCustomImage::sizeImage(coordinateImage(200, 100), target);
        QVERIFY(result);
        QCOMPARE(cutOf(result), cut);
        QCOMPARE(result->scale(), 1.0);
        QCOMPARE(result->imageOrientation(), UIImageOrientationUp);
    }

    void centreCutResultIsUpright() {
        const Ref<UIImage> result =
            MyCustomImage::sizeImage(coordinateImage(200, 100, 2, UIImageOrientationDown), CGSizeMake(100, 100));
        QVERIFY(result);
        QCOMPARE(result->scale(), 1.0);
        QCOMPARE(result->imageOrientation(), UIImageOrientationUp);
        // Worked out in points (100 x 50) and cut from the pixels: (25, 0, 50, 50).
        QCOMPARE(cutOf(result), QRect(25, 0, 50, 50));
    }

    void centreCutNil_data() {
        QTest::addColumn<CGSize>("target");
        QTest::newRow("zero width") << CGSizeMake(0, 100);
        QTest::newRow("zero height") << CGSizeMake(100, 0);
        QTest::newRow("zero size") << CGSizeMake(0, 0);
    }
    void centreCutNil() {
        QFETCH(CGSize, target);
        QVERIFY(!MyCustomImage::sizeImage(coordinateImage(200, 100), target));
        QVERIFY(!MyCustomImage::sizeImage(nullptr, CGSizeMake(1, 1)));
    }

    void oneColourImage() {
        const Ref<UIImage> image = MyCustomImage::imageWithColor(UIColor::colorWithRed(1, 0, 0, 0.5));
        QVERIFY(image);
        QCOMPARE(image->size(), CGSizeMake(1, 1));
        QCOMPARE(image->scale(), 1.0);
        QCOMPARE(CGImageGetWidth(image->CGImage()), std::size_t(1));
        const QColor pixel = image->CGImage()->qImage().pixelColor(0, 0);
        QVERIFY2(pixel.alpha() == 127 || pixel.alpha() == 128, qPrintable(QString::number(pixel.alpha())));
        QCOMPARE(pixel.red(), 255);
        QCOMPARE(pixel.green(), 0);
        const QColor black = MyCustomImage::imageWithColor(UIColor::blackColor())->CGImage()->qImage().pixelColor(0, 0);
        QCOMPARE(black, QColor(0, 0, 0, 255));
    }

    // ---- Shake

    void shakeValues_data() {
        QTest::addColumn<CGFloat>("tx");
        QTest::addColumn<std::vector<double>>("values");
        QTest::newRow("identity") << 0.0 << std::vector<double>{0, 10, -8, 8, -5, 5, 0};
        QTest::newRow("moved 20 right") << 20.0 << std::vector<double>{20, 30, 12, 28, 15, 25, 20};
    }
    void shakeValues() {
        QFETCH(CGFloat, tx);
        QFETCH(std::vector<double>, values);
        auto view = std::make_shared<DelegateView>(CGRectMake(0, 0, 50, 50));
        view->setTransform(CGAffineTransformMakeTranslation(tx, 0));
        Shake::shake(view);
        const auto anim =
            std::dynamic_pointer_cast<CAKeyframeAnimation>(view->layer()->animationForKey(Shake::kShakeAnimationKey));
        QVERIFY(anim);
        QCOMPARE(anim->keyPath(), QStringLiteral("transform.translation.x"));
        QCOMPARE(anim->duration(), 0.5);
        QCOMPARE(numbers(anim->values()), values);
        QCOMPARE(numbers(anim->keyTimes()), (std::vector<double>{0, 0.225, 0.425, 0.6, 0.75, 0.875, 1}));
        QCOMPARE(anim->timingFunction()->name(), QString::fromLatin1(kCAMediaTimingFunctionEaseInEaseOut));
        QCOMPARE(anim->delegate().get(), static_cast<CAAnimationDelegate*>(view.get()));
        QVERIFY(!anim->isAdditive());
        QVERIFY(anim->isRemovedOnCompletion());
        // The presentation passes through the key values and the view ends where it started.
        QCOMPARE(*anim->valueAtProgress(0.425), values[2]);
        QCOMPARE(*anim->valueAtProgress(0.6), values[3]);
        QTRY_VERIFY_WITH_TIMEOUT(!view->layer()->animationForKey(Shake::kShakeAnimationKey), 3000);
        QCOMPARE(view->layer()->presentationTransform().tx, tx);
        QCOMPARE(view->stops.size(), std::size_t(1));
        QVERIFY(view->stops.front().second);
    }

    void shakeMovesTheWidget() {
        auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 200, 200));
        auto view = std::make_shared<DelegateView>(CGRectMake(50, 50, 50, 50));
        parent->addSubview(view);
        parent->widget()->show();
        Shake::addShakeAnimationForView(view, view, 1.0);
        QSet<int> xs;
        QElapsedTimer t;
        t.start();
        while (view->layer()->animationForKey(Shake::kShakeAnimationKey) && t.elapsed() < 3000) {
            QTest::qWait(5);
            xs.insert(view->widget()->x());
        }
        QVERIFY2(*std::max_element(xs.begin(), xs.end()) >= 56, "the widget moved right");
        QVERIFY2(*std::min_element(xs.begin(), xs.end()) <= 45, "the widget moved left");
        QCOMPARE(view->widget()->x(), 50);
    }

    void secondShakeReplacesFirst() {
        auto view = std::make_shared<DelegateView>(CGRectMake(0, 0, 50, 50));
        Shake::shake(view);
        const auto first = view->layer()->animationForKey(Shake::kShakeAnimationKey);
        Shake::shake(view);
        const auto second = view->layer()->animationForKey(Shake::kShakeAnimationKey);
        QVERIFY(first && second && first != second);
        QCOMPARE(view->layer()->animationKeys()->count(), NSUInteger(1));
        QCOMPARE(view->stops.size(), std::size_t(1));
        QCOMPARE(view->stops[0].first, first);
        QVERIFY(!view->stops[0].second);  // the first stopped unfinished
    }

    void shakeWithoutViewChangesNothing() {
        auto self = std::make_shared<DelegateView>(CGRectMake(0, 0, 50, 50));
        Shake::addShakeAnimationForView(self, nullptr, 0.5);
        QVERIFY(!self->layer()->animationKeys());
    }

    // ---- MyView

    void anchorMove() {
        auto view = std::make_shared<UIView>(CGRectMake(10, 20, 100, 50));
        QCOMPARE(view->center(), CGPointMake(60, 45));
        MyView::setAnchorPoint(view, CGPointMake(0, 0));
        QCOMPARE(view->frame(), CGRectMake(10, 20, 100, 50));
        QCOMPARE(view->center(), CGPointMake(10, 20));
        QCOMPARE(view->layer()->anchorPoint(), CGPointMake(0, 0));
        MyView::setAnchorPoint(view, CGPointMake(1, 1));
        QCOMPARE(view->frame(), CGRectMake(10, 20, 100, 50));
        QCOMPARE(view->center(), CGPointMake(110, 70));
    }

    // ---- DDStyleButton

    void filledButton() {
        auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
        parent->setBackgroundColor(UIColor::blueColor());
        auto button = std::make_shared<UIButton>(CGRectMake(10, 10, 120, 40));
        button->setTitle(NSStr("生成"), UIControlStateNormal);
        parent->addSubview(button);
        parent->widget()->show();
        DDStyleButton::myRoundCornerStrongStyle(button);

        QCOMPARE(button->layer()->cornerRadius(), 4.0);
        QVERIFY(button->layer()->masksToBounds());
        QVERIFY(button->currentTitleColor()->isEqual(*UIColor::whiteColor()));
        QCOMPARE(button->titleLabel()->font()->pointSize(), 15.0);
        QCOMPARE(button->titleLabel()->font()->familyName(), UIFont::systemFontFamily());
        QVERIFY(!button->backgroundImageForState(UIControlStateHighlighted) ||
                button->backgroundImageForState(UIControlStateHighlighted) ==
                    button->backgroundImageForState(UIControlStateNormal));

        QCoreApplication::processEvents();
        const QColor pink = pixelAt(parent->widget(), 20, 14);  // clear of the title
        QCOMPARE(pink, QColor(227, 95, 147));
        const QColor corner = pixelAt(parent->widget(), 10, 10);  // clipped by the rounded corner
        QCOMPARE(corner, QColor(Qt::blue));
        button->setEnabled(false);
        QCoreApplication::processEvents();
        QCOMPARE(pixelAt(parent->widget(), 20, 14), QColor(170, 170, 170));
        QVERIFY(button->currentTitleColor()->isEqual(*UIColor::whiteColor()));
    }

    void lightStyleChangesNothing() {
        auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 100, 40));
        DDStyleButton::myRoundCornerLightStyle(button);
        QCOMPARE(button->layer()->cornerRadius(), 0.0);
        QVERIFY(!button->currentBackgroundImage());
        QCOMPARE(button->titleLabel()->font()->pointSize(), 15.0);
        QVERIFY(!button->layer()->masksToBounds());
    }
};

QTEST_MAIN(UIExtensionsTest)
#include "tst_UIExtensions.moc"
