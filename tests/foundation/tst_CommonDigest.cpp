#include "CommonDigest.h"
#include "DataFolder.h"

#include <QtTest>

class tst_CommonDigest : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;

private slots:
    // RFC 1321, appendix A.5.
    void md5_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray() << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                                  << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
        QTest::newRow("80 digits")
            << QByteArray("12345678901234567890123456789012345678901234567890123456789012345678901234567890")
            << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    }
    void md5() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, digest);
        unsigned char md[CC_MD5_DIGEST_LENGTH];
        QVERIFY(CC_MD5(input.constData(), static_cast<CC_LONG>(input.size()), md) == md);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(md), CC_MD5_DIGEST_LENGTH).toHex(), digest);
    }
};

QTEST_GUILESS_MAIN(tst_CommonDigest)
#include "tst_CommonDigest.moc"
