#include "CFString.h"
#include "NSCharacterSet.h"
#include "NSData.h"
#include "NSLocale.h"
#include "NSString.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_NSString : public QObject {
    Q_OBJECT

    QTemporaryDir dataDir_;

private slots:
    void initTestCase() { qputenv("QUORVEL_DATA_DIR", dataDir_.path().toUtf8()); }

    // The two sets hold exactly the characters the platform documents.
    void whitespaceSets_data() {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<bool>("inWhitespace");
        QTest::addColumn<bool>("inWhitespaceAndNewline");
        QTest::newRow("tab") << 0x09u << true << true;
        QTest::newRow("line feed") << 0x0Au << false << true;
        QTest::newRow("vertical tab") << 0x0Bu << false << true;
        QTest::newRow("form feed") << 0x0Cu << false << true;
        QTest::newRow("carriage return") << 0x0Du << false << true;
        QTest::newRow("space") << 0x20u << true << true;
        QTest::newRow("next line") << 0x85u << false << true;
        QTest::newRow("no-break space") << 0xA0u << true << true;
        QTest::newRow("ogham space") << 0x1680u << true << true;
        QTest::newRow("em space") << 0x2003u << true << true;
        QTest::newRow("narrow no-break space") << 0x202Fu << true << true;
        QTest::newRow("ideographic space") << 0x3000u << true << true;
        QTest::newRow("line separator") << 0x2028u << false << true;
        QTest::newRow("paragraph separator") << 0x2029u << false << true;
        QTest::newRow("unit separator") << 0x1Fu << false << false;
        QTest::newRow("zero width space") << 0x200Bu << false << false;
        QTest::newRow("byte order mark") << 0xFEFFu << false << false;
        QTest::newRow("letter") << 0x61u << false << false;
        QTest::newRow("mongolian vowel separator") << 0x180Eu << false << false;
    }
    void whitespaceSets() {
        QFETCH(uint, codePoint);
        QFETCH(bool, inWhitespace);
        QFETCH(bool, inWhitespaceAndNewline);
        QCOMPARE(NSCharacterSet::whitespaceCharacterSet()->longCharacterIsMember(codePoint), inWhitespace);
        QCOMPARE(NSCharacterSet::whitespaceAndNewlineCharacterSet()->longCharacterIsMember(codePoint),
                 inWhitespaceAndNewline);
    }

    void trimming_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("ends only") << QStringLiteral(" \t a  b \r\n") << QStringLiteral("a  b");
        QTest::newRow("all blank") << QStringLiteral(" \t\n\u3000\u2028") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("wide spaces") << QStringLiteral("\u3000\u00a0文字\u3000") << QStringLiteral("文字");
        QTest::newRow("surrogate pair kept") << QStringLiteral("\n😀 ") << QStringLiteral("😀");
    }
    void trimming() {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        const auto set = NSCharacterSet::whitespaceAndNewlineCharacterSet();
        QCOMPARE(NSStr(text)->stringByTrimmingCharactersInSet(*set)->qString(), trimmed);
    }

    void folding() {
        const auto fold = [](const QString& s, NSStringCompareOptions o) {
            return NSStr(s)->stringByFoldingWithOptions(o, nullptr)->qString();
        };
        QCOMPARE(fold(QStringLiteral("Crème brûlée ǎ"), NSDiacriticInsensitiveSearch),
                 QStringLiteral("Creme brulee a"));
        QCOMPARE(fold(QStringLiteral("Straße"), NSCaseInsensitiveSearch), QStringLiteral("strasse"));
        QCOMPARE(fold(QStringLiteral("ＡＢｃ１"), NSWidthInsensitiveSearch), QStringLiteral("ABc1"));
        QCOMPARE(fold(QStringLiteral("中文"), NSDiacriticInsensitiveSearch), QStringLiteral("中文"));
    }

    void transformToLatin() {
        auto s = NSMutableString::stringWithString(QStringLiteral("你好"));
        QVERIFY(CFStringTransform(s, nullptr, kCFStringTransformToLatin, false));
        QCOMPARE(s->qString(), QStringLiteral("nǐ hǎo"));
        auto part = NSMutableString::stringWithString(QStringLiteral("ab中c"));
        CFRange range = CFRangeMake(2, 1);
        QVERIFY(CFStringTransform(part, &range, kCFStringTransformToLatin, false));
        QCOMPARE(part->qString(), QStringLiteral("abzhōngc"));
        QCOMPARE(range.length, 5);
        auto unchanged = NSMutableString::stringWithString(QStringLiteral("abc"));
        QVERIFY(!CFStringTransform(unchanged, nullptr, QStringLiteral("No-Such-Transform"), false));
        CFRange outside = CFRangeMake(2, 5);
        QVERIFY(!CFStringTransform(unchanged, &outside, kCFStringTransformToLatin, false));
        QCOMPARE(unchanged->qString(), QStringLiteral("abc"));
    }

    void localizedCompare() {
        // Code-point order puts every upper-case letter first; the collator does not.
        QCOMPARE(NSStr(QStringLiteral("apple"))->compare(NSStr(QStringLiteral("Banana"))), NSOrderedDescending);
        QCOMPARE(NSStr(QStringLiteral("apple"))->localizedCompare(NSStr(QStringLiteral("Banana"))), NSOrderedAscending);
        QCOMPARE(NSStr(QStringLiteral("é"))->localizedCompare(NSStr(QStringLiteral("f"))), NSOrderedAscending);
        QCOMPARE(NSStr(QStringLiteral("x"))->localizedCompare(NSStr(QStringLiteral("x"))), NSOrderedSame);
        // The test runs under LC_ALL=zh_CN.UTF-8: 阿 (a) before 不 (bu), against code-point order.
        QCOMPARE(NSLocale::currentLocale()->localeIdentifier(), QStringLiteral("zh_CN"));
        QCOMPARE(NSStr(QStringLiteral("不"))->compare(NSStr(QStringLiteral("阿"))), NSOrderedAscending);
        QCOMPARE(NSStr(QStringLiteral("不"))->localizedCompare(NSStr(QStringLiteral("阿"))), NSOrderedDescending);
    }

    void utf8Forms() {
        QCOMPARE(NSStr(QStringLiteral("中a"))->dataUsingEncoding(NSUTF8StringEncoding)->bytes(), QByteArray("中a"));
        QVERIFY(!NSStr(QString(QChar(0xDC00)))->dataUsingEncoding(NSUTF8StringEncoding));
        QVERIFY(!NSString::stringWithUTF8Bytes("\xff"));
        QCOMPARE(NSString::stringWithUTF8Bytes("\xef\xbf\xbd")->qString(), QString(QChar::ReplacementCharacter));
    }
};

QTEST_GUILESS_MAIN(tst_NSString)
#include "tst_NSString.moc"
