#include "DataFolder.h"
#include "NSDateFormatter.h"

#include <QtTest>

// Runs with TZ=Asia/Shanghai.
class tst_NSDateFormatter : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;

private slots:
    void defaultsToSystemZone() {
        QCOMPARE(NSTimeZone::systemTimeZone()->name(), QStringLiteral("Asia/Shanghai"));
        NSDateFormatter formatter;
        formatter.setDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // 2026-01-02 23:09:05 UTC
        QCOMPARE(formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(1767395345))->qString(),
                 QStringLiteral("2026-01-03 07:09:05"));
        QCOMPARE(NSTimeZone::systemTimeZone()->secondsFromGMTForDate(NSDate::date()), 8 * 3600);
    }

    void explicitZoneAndParsing() {
        NSDateFormatter formatter;
        formatter.setTimeZone(NSTimeZone::timeZoneWithName(QStringLiteral("America/New_York")));
        formatter.setDateFormat(QStringLiteral("MMddHHmm"));
        QCOMPARE(formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(1767395340))->qString(),
                 QStringLiteral("01021809"));
        formatter.setDateFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        const auto parsed = formatter.dateFromString(NSStr(QStringLiteral("2026-01-02 18:09")));
        QVERIFY(parsed);
        QCOMPARE(parsed->timeIntervalSince1970(), 1767395340.0);
        QVERIFY(!formatter.dateFromString(NSStr(QStringLiteral("2026-01-02"))));
        QVERIFY(!NSTimeZone::timeZoneWithName(QStringLiteral("Not/AZone")));
        QCOMPARE(formatter.stringFromDate(nullptr)->qString(), QString());
    }
};

QTEST_GUILESS_MAIN(tst_NSDateFormatter)
#include "tst_NSDateFormatter.moc"
