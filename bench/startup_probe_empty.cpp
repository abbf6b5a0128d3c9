// Start-up probe: an empty Qt window of the phone's size, ending at its first painted frame.

#include <QApplication>
#include <QWidget>

namespace {
class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
};
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Window window;
    window.setFixedSize(375, 667);
    window.show();
    return QApplication::exec();
}
