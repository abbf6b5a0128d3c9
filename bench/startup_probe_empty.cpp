// Start-up probe: an empty Qt window of the phone's size. At its first painted frame it prints
// the monotonic clock ("frame <ns>") for startup_bench and ends.

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {
class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (done_) return;
        done_ = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("frame %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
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
