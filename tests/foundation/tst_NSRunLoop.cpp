#include "DataFolder.h"
#include "NSRunLoop.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <atomic>

class tst_NSRunLoop : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;

private slots:
    void asyncRunsOnALaterTurn() {
        int runs = 0;
        dispatch_async_main([&runs] { ++runs; });
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
    }

    void fromAnotherThreadRunsOnMain() {
        std::atomic<bool> onMain = false;
        std::atomic<int> runs = 0;
        QThread* worker = QThread::create([&] {
            dispatch_async_main([&] {
                onMain = isMainThread();
                ++runs;
            });
            dispatch_after_main(0.01, [&] { ++runs; });
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE(runs.load(), 2);
        QVERIFY(onMain);
        QVERIFY(isMainThread());
    }

    void afterWaitsForTheDelay() {
        QElapsedTimer clock;
        clock.start();
        qint64 ranAt = -1;
        dispatch_after_main(0.2, [&] { ranAt = clock.elapsed(); });
        QTRY_VERIFY(ranAt >= 0);
        QVERIFY2(ranAt >= 190, qPrintable(QString::number(ranAt)));
    }

    void destroyedContextDropsTheBlock() {
        int runs = 0;
        auto* context = new QObject;
        dispatch_async_main([&runs] { ++runs; }, context);
        dispatch_after_main(
            0.05, [&runs] { ++runs; }, context);
        delete context;
        int marker = 0;
        dispatch_after_main(0.15, [&marker] { marker = 1; });
        QTRY_COMPARE(marker, 1);
        QCOMPARE(runs, 0);
    }
};

QTEST_GUILESS_MAIN(tst_NSRunLoop)
#include "tst_NSRunLoop.moc"
