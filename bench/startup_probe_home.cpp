// Start-up probe: the application as its own entry starts it (UIApplicationMain with
// AppDelegate, which makes the application object). At the home screen's first frame with its
// tiles it prints the monotonic clock ("frame <ns>") for startup_bench and ends.

#include "AppDelegate.h"
#include "MainViewController.h"
#include "StartupProbeFrame.h"
#include "UICollectionView.h"

#include <QApplication>
#include <QEvent>

namespace {

class FirstFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_ && watched->isWidgetType() && showsTiles(watched)) {
            done_ = true;
            reportFirstFrameAndQuit();
        }
        return false;
    }

private:
    // The frame that shows the tiles: a widget inside the grid, with cells, is being painted.
    static bool showsTiles(QObject* watched) {
        const auto delegate = std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate());
        const auto window = delegate ? delegate->window() : nullptr;
        const auto nav =
            window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr;
        const auto home = nav ? std::dynamic_pointer_cast<MainViewController>(nav->viewControllers().front()) : nullptr;
        return home && home->collectionView() && !home->collectionView()->visibleCells().empty() &&
               home->collectionView()->widget()->isAncestorOf(static_cast<QWidget*>(watched));
    }

    bool done_ = false;
};

// Runs as the application object is made, so that the entry below is the program's own.
void watchForTheFirstFrame() { qApp->installEventFilter(new FirstFrame(qApp)); }
Q_COREAPP_STARTUP_FUNCTION(watchForTheFirstFrame)

}  // namespace

int main(int argc, char* argv[]) { return UIApplicationMain(argc, argv, nullptr, NSStringFromClass<AppDelegate>()); }
