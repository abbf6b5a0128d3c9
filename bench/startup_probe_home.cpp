// Start-up probe: the application itself (UIApplicationMain with AppDelegate), ending as soon as
// the home screen's first frame with its tiles has been painted. startup_bench times it.

#include "AppDelegate.h"
#include "MainViewController.h"
#include "UICollectionView.h"

#include <QApplication>
#include <QEvent>

namespace {

class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            const auto delegate =
                std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate());
            const auto window = delegate ? delegate->window() : nullptr;
            const auto nav =
                window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr;
            const auto home =
                nav ? std::dynamic_pointer_cast<MainViewController>(nav->viewControllers().front()) : nullptr;
            // The frame that shows the tiles: a cell of the grid is being painted.
            if (home && home->collectionView() && !home->collectionView()->visibleCells().empty() &&
                watched->isWidgetType() &&
                home->collectionView()->widget()->isAncestorOf(static_cast<QWidget*>(watched))) {
                done_ = true;
                QMetaObject::invokeMethod(
                    qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    FirstFrame filter;
    app.installEventFilter(&filter);
    const int status = UIApplicationMain(argc, argv, nullptr, NSStringFromClass<AppDelegate>());
    // The application object is ours here, not UIApplicationMain's: the screens go before it.
    UIApplication::sharedApplication()->setDelegate(nullptr);
    return status;
}
