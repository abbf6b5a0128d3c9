// quorvel-screenshots: starts the whole application (UIApplicationMain with AppDelegate) against
// the built-in sample content server, walks through its screens as a user would, and saves the
// window of each one as a PNG, so that a reviewer can look at them.
//
//   quorvel-screenshots [OUTPUT_DIR]      (default: ./screenshots)
//
// It keeps its data (address book, defaults) in a temporary folder and never touches the user's.

#include "AppDelegate.h"
#include "MainViewController.h"
#include "ProgressIndicator.h"
#include "SampleContentServer.h"
#include "ShareService.h"
#include "ShareSheet.h"
#include "UICollectionView.h"
#include "UIWebView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "quorvel-screenshots: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::_Exit(1);
}

// Runs the event loop until done() holds, or gives up after ms.
void waitUntil(const std::function<bool()>& done, const QString& what, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) fail(QStringLiteral("timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void settle(int ms = 400) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A tap as the window system delivers it: to the widget under the point, passed up while ignored.
void tap(QWidget* widget, QPoint point) {
    QWidget* target = widget->childAt(point);
    if (!target) target = widget;
    const QPointF local = target->mapFrom(widget, point);
    const QPointF global = widget->mapToGlobal(QPointF(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void tapView(const Ref<UIView>& view) { tap(view->widget(), view->widget()->rect().center()); }

Ref<UIWindow> window() {
    const auto delegate = std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate());
    return delegate ? delegate->window() : nullptr;
}

Ref<UINavigationController> navigation() {
    const auto w = window();
    return w ? std::dynamic_pointer_cast<UINavigationController>(w->rootViewController()) : nullptr;
}

Ref<MainViewController> home() {
    const auto nav = navigation();
    return nav ? std::dynamic_pointer_cast<MainViewController>(nav->viewControllers().front()) : nullptr;
}

void save(const QDir& folder, const QString& name) {
    settle();
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!window()->widget()->grab().save(path)) fail(QStringLiteral("cannot write ") + path);
    out() << path << Qt::endl;
}

void goBack() {
    const auto nav = navigation();
    const std::size_t depth = nav->viewControllers().size();
    nav->popViewControllerAnimated(true);
    waitUntil([&] { return nav->viewControllers().size() < depth && !nav->isTransitioning(); }, "the way back");
}

void dismissAlert(NSInteger button) {
    const auto alert = UIAlertView::visibleAlert();
    if (!alert) return;
    tapView(alert->buttonAtIndex(button));
    waitUntil([] { return !UIAlertView::visibleAlert(); }, "the alert to go");
    settle(100);
}

void walkThrough(const QDir& folder) {
    waitUntil([] { return home() && home()->collectionView(); }, "the home screen");
    const auto grid = home()->collectionView();
    waitUntil([&] { return grid->numberOfItemsInSection(1) > 0 && !grid->visibleCells().empty(); }, "the article list");
    save(folder, QStringLiteral("1-home"));

    // The first article.
    grid->layoutIfNeeded();
    tapView(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 1)));
    waitUntil([] { return navigation()->viewControllers().size() == 2 && !navigation()->isTransitioning(); },
              "the article page");
    waitUntil([] { return ProgressIndicator::currentForm() == ProgressIndicator::Form::Hidden; },
              "the article to load");
    settle(1500);  // the engine paints a moment after the load
    save(folder, QStringLiteral("2-article"));
    goBack();

    // The wallet page with an amount typed into its alert.
    tapView(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0)));
    waitUntil([] { return UIAlertView::visibleAlert() != nullptr; }, "the amount alert");
    save(folder, QStringLiteral("3-wallet-alert"));
    auto* field = qobject_cast<QLineEdit*>(UIAlertView::visibleAlert()->textFieldAtIndex(0)->widget());
    field->setText(QStringLiteral("8888.88"));
    dismissAlert(1);
    save(folder, QStringLiteral("4-wallet"));
    goBack();

    // The contact generator.
    tapView(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0)));
    waitUntil([] { return navigation()->viewControllers().size() == 2 && !navigation()->isTransitioning(); },
              "the generator");
    save(folder, QStringLiteral("5-generator"));
    goBack();

    // The share sheet from the header's left button.
    home()->share();
    waitUntil([] { return ShareSheet::isSheetVisible(); }, "the share sheet");
    save(folder, QStringLiteral("6-share-sheet"));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // The engine's report of its graphics set-up is noise here.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
    QTemporaryDir data;
    if (!data.isValid()) fail(QStringLiteral("cannot make a temporary data folder"));
    qputenv("QUORVEL_DATA_DIR", data.path().toUtf8());

    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QDir folder(arguments.size() > 1 ? arguments.at(1) : QStringLiteral("screenshots"));
    if (!folder.mkpath(QStringLiteral("."))) fail(QStringLiteral("cannot make ") + folder.path());

    SampleContentServer content;
    if (!content.listen()) fail(QStringLiteral("cannot start the sample content server: ") + content.errorString());
    qputenv("QUORVEL_ContentServerRoot", content.rootUrl().toString().toUtf8());
    NSBundle::mainBundle().reload();

    int status = 0;
    QTimer::singleShot(0, &app, [&] {
        walkThrough(folder);
        QCoreApplication::exit(0);
    });
    // UIApplicationMain reads no URL from these arguments: the folder is a path, not a URL.
    status = UIApplicationMain(argc, argv, nullptr, NSStringFromClass<AppDelegate>());
    // The application object is ours here, not UIApplicationMain's: the screens go before it.
    UIApplication::sharedApplication()->setDelegate(nullptr);
    return status;
}
