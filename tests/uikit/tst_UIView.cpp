// Views, controls, interface files, images, the window and the application object.

#include "DataFolder.h"
#include "NSRunLoop.h"
#include "UIKit.h"
#include "UIStatusBarWidget.h"

#include <QLineEdit>
#include <QSlider>
#include <QtTest>

namespace {
// The owner of resources/UIKitTestScreen.ui.
class UIKitTestScreen : public UIViewController, public UITextFieldDelegate {
public:
    Ref<UITextField> nameTF;
    Ref<UISlider> slider;
    Ref<UILabel> countLabel;
    Ref<UIImageView> picture;
    QStringList calls;
    id lastSender;

    void outletsAndActions(UIOutletActionTable& table) override {
        UIViewController::outletsAndActions(table);
        table.outlet("nameTF", nameTF);
        table.outlet("slider", slider);
        table.outlet("countLabel", countLabel);
        table.outlet("picture", picture);
        table.action("goMake:", [this](const id& sender) { record("goMake:", sender); });
        table.action("changeCount:", [this](const id& sender) { record("changeCount:", sender); });
        table.action("tap:", [this](const id& sender) { record("tap:", sender); });
        table.action("share", [this] { calls << "share"; });
    }
    bool textFieldShouldReturn(const Ref<UITextField>& field) override {
        calls << "textFieldShouldReturn";
        field->resignFirstResponder();
        return true;
    }

private:
    void record(const char* name, const id& sender) {
        calls << name;
        lastSender = sender;
    }
};

QPoint centreOf(const Ref<UIView>& v) { return v->widget()->rect().center(); }

// An application delegate made by UIApplicationMain from its class name.
class LaunchProbe : public UIResponder, public UIApplicationDelegate {
public:
    static inline int launches = 0;
    bool applicationDidFinishLaunchingWithOptions(const Ref<UIApplication>& app,
                                                  const Ref<NSDictionary>& options) override {
        ++launches;
        if (app != UIApplication::sharedApplication() || options) return false;
        dispatch_async_main([] { QCoreApplication::exit(7); });
        return true;
    }
};
}  // namespace

class ViewsTest : public QObject {
    Q_OBJECT
    DataFolder dataFolder_;

private slots:
    void interfaceFileConnectsOutletsActionsAndDelegate() {
        auto screen = std::make_shared<UIKitTestScreen>();
        QVERIFY(!screen->isViewLoaded());
        auto view = screen->view();  // loads ":/UIKitTestScreen.ui"
        QVERIFY(screen->nameTF && screen->slider && screen->countLabel && screen->picture);
        QCOMPARE(screen->nameTF->superview(), view);
        QCOMPARE(screen->nameTF->frame(), CGRectMake(20, 20, 200, 30));
        QCOMPARE(screen->nameTF->placeholder()->qString(), QStringLiteral("前缀"));
        QCOMPARE(screen->nameTF->keyboardType(), UIKeyboardTypeNumberPad);
        QCOMPARE(screen->nameTF->delegate().get(), static_cast<UITextFieldDelegate*>(screen.get()));
        QCOMPARE(screen->countLabel->text()->qString(), QStringLiteral("生成数量:250"));
        QCOMPARE(screen->slider->value(), 0.5f);
        QVERIFY(view->backgroundColor()->isEqual(*UIColor::colorWithRed(238 / 255.0, 235 / 255.0, 236 / 255.0, 1)));
        QVERIFY(screen->picture->image());
        QCOMPARE(screen->picture->image()->scale(), 2.0);
        QCOMPARE(screen->picture->contentMode(), UIViewContentModeCenter);

        auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(window->widget()));

        // The button's action, with the button as sender.
        auto button = std::dynamic_pointer_cast<UIButton>(view->subviews()[3]);
        QVERIFY(button);
        QCOMPARE(button->currentTitle()->qString(), QStringLiteral("生成"));
        QTest::mouseClick(button->widget(), Qt::LeftButton, {}, centreOf(button));
        QCOMPARE(screen->calls, QStringList({"goMake:"}));
        QCOMPARE(screen->lastSender, std::static_pointer_cast<NSObject>(button));

        // A tap on the background (and on the label, which takes no touches) reaches tap:.
        screen->calls.clear();
        QTest::mouseClick(view->widget(), Qt::LeftButton, {}, QPoint(300, 400));
        QTest::mouseClick(screen->countLabel->widget(), Qt::LeftButton, {}, centreOf(screen->countLabel));
        QCOMPARE(screen->calls, QStringList({"tap:", "tap:"}));
        QVERIFY(as<UITapGestureRecognizer>(screen->lastSender));

        // Moving the slider sends changeCount: with the new value; setting it in code sends nothing.
        screen->calls.clear();
        auto* qslider = static_cast<QSlider*>(screen->slider->widget());
        qslider->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(screen->calls, QStringList({"changeCount:"}));
        QCOMPARE(screen->slider->value(), 1.0f);
        screen->slider->setValue(0.25f);
        QCOMPARE(screen->calls.size(), 1);
        QCOMPARE(screen->slider->value(), 0.25f);

        // Return in the field goes to the delegate, which hides the keyboard.
        screen->calls.clear();
        QVERIFY(screen->nameTF->becomeFirstResponder());
        QVERIFY(screen->nameTF->isFirstResponder());
        QTest::keyClicks(screen->nameTF->widget(), "ab");
        QTest::keyClick(screen->nameTF->widget(), Qt::Key_Return);
        QCOMPARE(screen->calls, QStringList({"textFieldShouldReturn"}));
        QVERIFY(!screen->nameTF->isFirstResponder());
        QCOMPARE(screen->nameTF->text()->qString(), QStringLiteral("ab"));
    }

    void endEditingResignsTheFieldInside() {
        auto root = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
        auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 100, 30));
        auto outside = std::make_shared<UITextField>(CGRectMake(10, 10, 100, 30));
        root->addSubview(field);
        QVERIFY(outside->becomeFirstResponder());
        QVERIFY(root->endEditing(true));
        QVERIFY(outside->isFirstResponder());  // not inside root: untouched
        QVERIFY(field->becomeFirstResponder());
        QVERIFY(!outside->isFirstResponder());
        QVERIFY(root->endEditing(true));
        QVERIFY(!field->isFirstResponder());
        QVERIFY(!UIResponder::currentFirstResponder());
    }

    void targetActionPairIsKeptOnce() {
        auto screen = std::make_shared<UIKitTestScreen>();
        auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 100, 40));
        for (int i = 0; i < 3; ++i) button->addTarget(screen, "share", UIControlEventTouchUpInside);
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        QCOMPARE(screen->calls, QStringList({"share"}));
        QCOMPARE(button->actionsForTarget(screen, UIControlEventTouchUpInside), std::vector<SEL>({"share"}));
        // A target that has gone receives nothing.
        screen.reset();
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        QVERIFY(button->allTargets().empty());
    }

    void unrecognisedSelectorIsLoud() {
        auto screen = std::make_shared<UIKitTestScreen>();
        QVERIFY(screen->respondsToSelector("goMake:"));
        QVERIFY(!screen->respondsToSelector("goMake"));
        auto button = std::make_shared<UIButton>();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not answer nope"));
        button->addTarget(screen, "nope", UIControlEventTouchUpInside);
    }

    void namedImages_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::addColumn<CGFloat>("scale");  // 0: whatever the package's file gives
        QTest::newRow("by stem") << "Quorvel" << true << 0.0;
        QTest::newRow("jpg with extension") << "iconnn.jpg" << true << 0.0;
        QTest::newRow("chinese name") << "快速加粉" << true << 0.0;
        QTest::newRow("@2x outside images/") << "hud/success" << true << 2.0;
        QTest::newRow("@2x named with extension") << "hud/error.png" << true << 2.0;
        QTest::newRow("missing") << "cell_99999" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("escape") << "../Info" << false << 0.0;
    }
    void namedImages() {
        QFETCH(QString, name);
        QFETCH(bool, found);
        QFETCH(CGFloat, scale);
        const auto image = UIImage::imageNamed(NSStr(name));
        QCOMPARE(bool(image), found);
        if (!found) return;
        if (scale > 0) QCOMPARE(image->scale(), scale);
        QCOMPARE(image->size().width, image->CGImage()->qImage().width() / image->scale());
        QCOMPARE(UIImage::imageNamed(NSStr(name)), image);  // cached
    }

    // A file is read by what its bytes are, whatever its name says.
    void imageFilesReadByContent_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<CGFloat>("scale");
        QTest::newRow("png") << "a.png" << QByteArray("PNG") << 1.0;
        QTest::newRow("png @2x") << "b@2x.png" << QByteArray("PNG") << 2.0;
        QTest::newRow("jpeg named .png") << "c.png" << QByteArray("JPEG") << 1.0;
        QTest::newRow("png named .jpg") << "d.jpg" << QByteArray("PNG") << 1.0;
    }
    void imageFilesReadByContent() {
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        QFETCH(CGFloat, scale);
        QImage px(6, 4, QImage::Format_RGB32);
        px.fill(Qt::blue);
        const QString path = dataFolder_.filePath(file);
        QVERIFY(px.save(path, format.constData()));
        const auto image = UIImage::imageWithContentsOfFile(NSStr(path));
        QVERIFY(image);
        QCOMPARE(image->CGImage()->qImage().size(), QSize(6, 4));
        QCOMPARE(image->scale(), scale);
        QVERIFY(!UIImage::imageWithContentsOfFile(NSStr(dataFolder_.filePath(QStringLiteral("none.png")))));
    }

    void bitmapCutClipsAndWidens() {
        QImage px(10, 10, QImage::Format_ARGB32);
        px.fill(Qt::red);
        const CGImageRef bitmap = std::make_shared<const CGImage>(px);
        CGImageRef cut = CGImageCreateWithImageInRect(bitmap, CGRectMake(8.5, 8.5, 5, 5));
        QCOMPARE(CGImageGetWidth(cut), std::size_t(2));  // 8 .. 10 after widening and clipping
        QVERIFY(!CGImageCreateWithImageInRect(bitmap, CGRectMake(20, 20, 5, 5)));
        QVERIFY(!CGImageCreateWithImageInRect(bitmap, CGRectMake(1, 1, 0, 5)));
        CGImageRelease(cut);
        QVERIFY(!cut);
    }

    void zeroDurationAnimationCompletesNextTurn() {
        auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
        bool ran = false, completed = false;
        UIView::animateWithDuration(
            0,
            [&] {
                ran = true;
                view->setFrame(CGRectMake(5, 5, 10, 10));
            },
            [&](bool finished) { completed = finished; });
        QVERIFY(ran);
        QVERIFY(!completed);
        QCOMPARE(view->frame().origin, CGPointMake(5, 5));
        QTRY_VERIFY(completed);
    }

    void animatedFrameChangeMovesWidgetOverTime() {
        auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
        auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
        parent->addSubview(view);
        parent->widget()->show();
        bool completed = false;
        UIView::animateWithDuration(
            0.3, [&] { view->setFrame(CGRectMake(200, 0, 10, 10)); }, [&](bool) { completed = true; });
        QCOMPARE(view->frame().origin.x, 200.0);  // the model changes at once
        QTRY_VERIFY(view->widget()->x() > 0 && view->widget()->x() < 200);
        QTRY_VERIFY(completed);
        QTRY_COMPARE(view->widget()->x(), 200);
    }

    void windowStatusBarAndOverlays() {
        auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        auto root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        QCOMPARE(UIWindow::keyWindow(), window);
        QCOMPARE(window->widget()->size(), QSize(375, 667));
        auto app = UIApplication::sharedApplication();

        NSDate::setClockForTesting([] { return 1700000000.0; });
        const QDateTime local = QDateTime::fromSecsSinceEpoch(1700000000);
        QCOMPARE(static_cast<UIStatusBarWidget*>(window->statusBarWidget())->clockText(), local.toString("H:mm"));
        NSDate::setClockForTesting({});

        root->view()->setBackgroundColor(UIColor::whiteColor());
        const auto inkIn = [&] {
            const QImage img = window->widget()->grab(QRect(150, 0, 75, 20)).toImage();
            int dark = 0, light = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) (qGray(img.pixel(x, y)) < 128 ? dark : light)++;
            return std::make_pair(dark, light);
        };
        app->setStatusBarStyle(UIStatusBarStyleDefault);
        QVERIFY(inkIn().first > 10);  // dark clock on white
        root->view()->setBackgroundColor(UIColor::blackColor());
        app->setStatusBarStyle(UIStatusBarStyleLightContent);
        QVERIFY(inkIn().second > 10);  // light clock on black
        app->setStatusBarStyle(UIStatusBarStyleDefault);

        app->setNetworkActivityIndicatorVisible(true);
        QVERIFY(app->isNetworkActivityIndicatorVisible());
        app->setNetworkActivityIndicatorVisible(false);

        auto* overlay = new QWidget;
        window->presentOverlay(overlay);
        QCOMPARE(overlay->parentWidget(), window->widget());
        QCOMPARE(overlay->geometry(), window->widget()->rect());
        // Later content of the window stays under the overlay.
        window->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 10, 10)));
        QCOMPARE(window->widget()->childAt(5, 5), overlay);
        window->removeOverlay(overlay);
        QVERIFY(!overlay->parentWidget());
        delete overlay;
    }

    void applicationMainMakesTheDelegateByName() {
        char name[] = "quorvel";
        char* argv[] = {name, nullptr};
        const int status = UIApplicationMain(1, argv, nullptr, NSStringFromClass<LaunchProbe>());
        QCOMPARE(status, 7);
        QCOMPARE(LaunchProbe::launches, 1);
        QVERIFY(dynamic_cast<LaunchProbe*>(UIApplication::sharedApplication()->delegate().get()));
        QCOMPARE(NSStringFromClass<LaunchProbe>()->qString(), QStringLiteral("LaunchProbe"));
        QVERIFY(as<LaunchProbe>(NSClassFromStringMake(NSStr("LaunchProbe"))));
        QVERIFY(!NSClassFromStringMake(NSStr("NoSuchClass")));
    }

    void applicationSendsToTheResponderChain() {
        auto screen = std::make_shared<UIKitTestScreen>();
        auto field = std::make_shared<UITextField>();
        screen->view()->addSubview(field);
        QVERIFY(field->becomeFirstResponder());
        QVERIFY(UIApplication::sharedApplication()->sendAction("share", nullptr, nullptr));
        QCOMPARE(screen->calls, QStringList({"share"}));
        QVERIFY(!UIApplication::sharedApplication()->sendAction("nothingAnswers", nullptr, nullptr));
        field->resignFirstResponder();
    }
};

QTEST_MAIN(ViewsTest)
#include "tst_UIView.moc"
