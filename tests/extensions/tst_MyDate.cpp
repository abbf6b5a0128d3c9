#include "DataFolder.h"
#include "MyDate.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>

class tst_MyDate : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;

    static void useZone(const char* zone) {
        qputenv("TZ", zone);
        tzset();
        NSTimeZone::resetSystemTimeZone();
    }

private slots:
    void cleanupTestCase() {
        qunsetenv("TZ");
        NSTimeZone::resetSystemTimeZone();
    }

    // 2026-01-02 23:09:00 UTC: 3 January, 07:09 in Shanghai; 2 January, 18:09 in New York.
    void formatsLocalTime_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Asia/Shanghai") << QByteArray("Asia/Shanghai") << QStringLiteral("01030709");
        QTest::newRow("America/New_York") << QByteArray("America/New_York") << QStringLiteral("01021809");
        QTest::newRow("UTC") << QByteArray("UTC") << QStringLiteral("01022309");
    }
    void formatsLocalTime() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, expected);
        useZone(zone.constData());
        QCOMPARE(NSTimeZone::systemTimeZone()->name(), QString::fromLatin1(zone));
        const auto date = NSDate::dateWithTimeIntervalSince1970(1767395340);
        QCOMPARE(MyDate::formatTimeInyyyyMMddHHmmss(date)->qString(), expected);
    }

    void afternoonUses24Hours() {
        useZone("Asia/Shanghai");
        // 2026-12-31 15:59:59 UTC is 23:59 on 31 December in Shanghai.
        QCOMPARE(MyDate::formatTimeInyyyyMMddHHmmss(NSDate::dateWithTimeIntervalSince1970(1798732799))->qString(),
                 QStringLiteral("12312359"));
    }
};

QTEST_GUILESS_MAIN(tst_MyDate)
#include "tst_MyDate.moc"
