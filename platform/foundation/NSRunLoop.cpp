#include "NSRunLoop.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {
// Qt needs a receiver living on the main thread for queued calls made from any thread.
QObject* mainReceiver(const QObject* context) {
    if (context) return const_cast<QObject*>(context);
    return QCoreApplication::instance();
}
}  // namespace

void dispatch_async_main(std::function<void()> block, const QObject* context) {
    if (!block) return;
    QObject* receiver = mainReceiver(context);
    if (!receiver) return;  // no run loop: nothing will ever run it
    QMetaObject::invokeMethod(receiver, std::move(block), Qt::QueuedConnection);
}

void dispatch_after_main(NSTimeInterval seconds, std::function<void()> block, const QObject* context) {
    if (!block) return;
    if (!(seconds > 0)) {
        dispatch_async_main(std::move(block), context);
        return;
    }
    QObject* receiver = mainReceiver(context);
    if (!receiver) return;
    const int ms = static_cast<int>(std::lround(seconds * 1000.0));
    // The timer must be started on the main thread; hop there first when called from elsewhere.
    QPointer<QObject> guard(receiver);
    auto start = [ms, guard, block = std::move(block)]() mutable {
        if (guard) QTimer::singleShot(ms, guard.data(), std::move(block));
    };
    if (isMainThread())
        start();
    else
        QMetaObject::invokeMethod(receiver, std::move(start), Qt::QueuedConnection);
}

bool isMainThread() {
    const auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
