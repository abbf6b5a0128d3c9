#include "DataFolder.h"
#include "arc4random.h"

#include <QtTest>

#include <array>
#include <cstdint>

class tst_arc4random : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;

private slots:
    void uniformStaysBelowBound() {
        QCOMPARE(arc4random_uniform(1), 0u);
        QCOMPARE(arc4random_uniform(0), 0u);
        for (int i = 0; i < 10000; ++i) QVERIFY(arc4random_uniform(26) < 26);
    }

    // With a bound of 3 * 2^30, taking a 32-bit value modulo the bound would give the lowest
    // third of the range twice the chance of the rest (1/2 instead of 1/3).
    void noModuloBias() {
        const std::uint32_t bound = 3u << 30;
        int low = 0;
        const int draws = 60000;
        for (int i = 0; i < draws; ++i)
            if (arc4random_uniform(bound) < (1u << 30)) ++low;
        const double share = static_cast<double>(low) / draws;
        QVERIFY2(share > 0.32 && share < 0.347, qPrintable(QString::number(share)));
    }

    void fullRangeIsUsed() {
        std::array<int, 16> topNibble{};
        for (int i = 0; i < 16000; ++i) ++topNibble[arc4random() >> 28];
        for (int n : topNibble) QVERIFY2(n > 800 && n < 1200, qPrintable(QString::number(n)));
    }
};

QTEST_GUILESS_MAIN(tst_arc4random)
#include "tst_arc4random.moc"
