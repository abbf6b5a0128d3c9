// Start-up probe: an empty Qt window of the phone's size. At its first painted frame it prints
// the monotonic clock ("frame <ns>") for startup_bench and ends.

#include "StartupProbeFrame.h"

#include <QApplication>
#include <QWidget>

namespace {
class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (done_) return;
        done_ = true;
        reportFirstFrameAndQuit();
    }

private:
    bool done_ = false;
};
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Window window;
    window.setFixedSize(375, 667);
    window.show();
    return QApplication::exec();
}
