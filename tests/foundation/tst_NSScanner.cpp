#include "DataFolder.h"
#include "NSScanner.h"

#include <QtTest>

class tst_NSScanner : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;

private slots:
    void scanHexInt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<uint>("value");
        QTest::addColumn<uint>("location");
        QTest::newRow("colour") << QStringLiteral("E35F93") << true << 0xE35F93u << 6u;
        QTest::newRow("lower case") << QStringLiteral("ff") << true << 0xFFu << 2u;
        QTest::newRow("0x prefix") << QStringLiteral("0x1A") << true << 0x1Au << 4u;
        QTest::newRow("leading white space") << QStringLiteral(" \n 10") << true << 0x10u << 5u;
        QTest::newRow("stops at non-hex") << QStringLiteral("12G4") << true << 0x12u << 2u;
        QTest::newRow("bare 0x is the zero") << QStringLiteral("0xZ") << true << 0u << 1u;
        QTest::newRow("overflow saturates") << QStringLiteral("123456789") << true << 0xFFFFFFFFu << 9u;
        QTest::newRow("no digits") << QStringLiteral("#fff") << false << 0u << 0u;
        QTest::newRow("empty") << QString() << false << 0u << 0u;
    }
    void scanHexInt() {
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(uint, value);
        QFETCH(uint, location);
        const auto scanner = NSScanner::scannerWithString(NSStr(text));
        unsigned result = 0;
        QCOMPARE(scanner->scanHexInt(&result), found);
        QCOMPARE(result, value);
        QCOMPARE(scanner->scanLocation(), location);
    }

    void scansOnFromLocation() {
        const auto scanner = NSScanner::scannerWithString(NSStr(QStringLiteral("#AB")));
        scanner->setScanLocation(1);
        unsigned result = 0;
        QVERIFY(scanner->scanHexInt(&result));
        QCOMPARE(result, 0xABu);
        QVERIFY(scanner->isAtEnd());
    }
};

QTEST_GUILESS_MAIN(tst_NSScanner)
#include "tst_NSScanner.moc"
