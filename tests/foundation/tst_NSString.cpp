#include "CFString.h"
#include "DataFolder.h"
#include "NSCharacterSet.h"
#include "NSData.h"
#include "NSLocale.h"
#include "NSString.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <limits>
#include <numeric>

class tst_NSString : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;

private slots:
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

    // The sort order of a list of texts is kept and given again: it must stay the order that
    // comparing the texts gives, for each list as it is listed, texts that compare the same
    // (a composed and a decomposed é, an ignorable control character) in their listed order.
    void localizedSortOrder_data() {
        QTest::addColumn<QStringList>("texts");
        const QString composed = QStringLiteral("\u00E9");
        const QString decomposed = QStringLiteral("e\u0301");
        QTest::newRow("signed keys") << QStringList{"page",    "size", "keyword",     "client", "timestamp",
                                                    "app_key", "v",    "sign_method", "sign"};
        QTest::newRow("case and letters") << QStringList{"Banana", "apple", "B", "a", "", "A", "b"};
        QTest::newRow("chinese") << QStringList{"不", "阿", "中", "z", "啊", "A"};
        QTest::newRow("equal texts, one way") << QStringList{composed, "f", decomposed, "e"};
        QTest::newRow("equal texts, other way") << QStringList{decomposed, "f", composed, "e"};
        QTest::newRow("ignorable control") << QStringList{QStringLiteral("a\u0001b"), "ab", "aa"};
        QTest::newRow("empty list") << QStringList{};
    }
    void localizedSortOrder() {
        QFETCH(QStringList, texts);
        QList<qsizetype> expected(texts.size());
        std::iota(expected.begin(), expected.end(), qsizetype{0});
        std::stable_sort(expected.begin(), expected.end(), [&texts](qsizetype a, qsizetype b) {
            return NSStr(texts[a])->localizedCompare(NSStr(texts[b])) == NSOrderedAscending;
        });
        QCOMPARE(NSString::localizedSortOrder(texts), expected);
        QCOMPARE(NSString::localizedSortOrder(texts), expected);  // the kept order
    }

    void localizedSortOrderOfManyLists() {
        // More lists than are kept: the first ones come back right after they were let go.
        QList<QStringList> lists;
        for (int i = 0; i < 600; ++i)
            lists.append(
                {QString::number(i * 7919 % 1000), QStringLiteral("B%1").arg(i), QStringLiteral("a%1").arg(i)});
        for (int round = 0; round < 2; ++round) {
            for (const QStringList& texts : lists) {
                const bool numberFirst = NSStr(texts[0])->localizedCompare(NSStr(texts[2])) == NSOrderedAscending;
                const QList<qsizetype> expected = numberFirst ? QList<qsizetype>{0, 2, 1} : QList<qsizetype>{2, 0, 1};
                QCOMPARE(NSString::localizedSortOrder(texts), expected);
            }
        }
    }

    void equalityAcrossStringKinds() {
        const auto plain = NSStr(QStringLiteral("key"));
        const auto mutableText = NSMutableString::stringWithString(QStringLiteral("key"));
        QVERIFY(plain->isEqual(*mutableText));
        QVERIFY(mutableText->isEqual(*plain));
        QVERIFY(!plain->isEqual(*NSStr(QStringLiteral("kex"))));
        QVERIFY(!plain->isEqual(NSObject()));
    }

    void utf8Forms() {
        QCOMPARE(NSStr(QStringLiteral("中a"))->dataUsingEncoding(NSUTF8StringEncoding)->bytes(), QByteArray("中a"));
        QVERIFY(!NSStr(QString(QChar(0xDC00)))->dataUsingEncoding(NSUTF8StringEncoding));
        QVERIFY(!NSString::stringWithUTF8Bytes("\xff"));
        QCOMPARE(NSString::stringWithUTF8Bytes("\xef\xbf\xbd")->qString(), QString(QChar::ReplacementCharacter));
    }

    // What C's printf prints for these in the C locale (ISO C 7.21.6.1, glibc): %f rounds the
    // exact binary value, an exact half to the even digit.
    void formatFollowsPrintf_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0.5") << QByteArray("%.0f") << 0.5 << QStringLiteral("0");
        QTest::newRow("1.5") << QByteArray("%.0f") << 1.5 << QStringLiteral("2");
        QTest::newRow("2.5") << QByteArray("%.0f") << 2.5 << QStringLiteral("2");
        QTest::newRow("166.5") << QByteArray("%.0f") << 166.5 << QStringLiteral("166");
        QTest::newRow("167.5") << QByteArray("%.0f") << 167.5 << QStringLiteral("168");
        QTest::newRow("-0.5") << QByteArray("%.0f") << -0.5 << QStringLiteral("-0");
        QTest::newRow("just below a half") << QByteArray("%.0f") << 0.49999999999999994 << QStringLiteral("0");
        QTest::newRow("0.125") << QByteArray("%.2f") << 0.125 << QStringLiteral("0.12");
        QTest::newRow("0.375") << QByteArray("%.2f") << 0.375 << QStringLiteral("0.38");
        QTest::newRow("2.675 lies below its text") << QByteArray("%.2f") << 2.675 << QStringLiteral("2.67");
        QTest::newRow("1.005 lies below its text") << QByteArray("%.2f") << 1.005 << QStringLiteral("1.00");
        QTest::newRow("no grouping") << QByteArray("%.2f") << 1234567.0 << QStringLiteral("1234567.00");
        QTest::newRow("1e21") << QByteArray("%.2f") << 1e21 << QStringLiteral("1000000000000000000000.00");
        QTest::newRow("infinity") << QByteArray("%.2f") << std::numeric_limits<double>::infinity()
                                  << QStringLiteral("inf");
        QTest::newRow("minus infinity") << QByteArray("%.0f") << -std::numeric_limits<double>::infinity()
                                        << QStringLiteral("-inf");
        QTest::newRow("count label") << QByteArray("生成数量:%.0f") << 166.5 << QStringLiteral("生成数量:166");
        QTest::newRow("money") << QByteArray("￥%.2f") << 12.5 << QStringLiteral("￥12.50");
    }
    void formatFollowsPrintf() {
        QFETCH(QByteArray, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        const Ref<NSString> text = NSString::stringWithFormat(format.constData(), value);
        QVERIFY(text);
        QCOMPARE(text->qString(), expected);
    }

    // What strtod gives for the leading number (ISO C 7.22.1.3): HUGE_VAL of the number's sign
    // past the range, zero below it.
    void numbersReadAsStrtod_data() {
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("1e999") << QStringLiteral("1e999") << inf;
        QTest::newRow("-1e999") << QStringLiteral("-1e999") << -inf;
        QTest::newRow("1e-999") << QStringLiteral("1e-999") << 0.0;
        QTest::newRow("-1e-999") << QStringLiteral("-1e-999") << -0.0;
        QTest::newRow("400 digits") << QStringLiteral("1") + QString(400, u'0') << inf;
        QTest::newRow("just past the largest") << QStringLiteral("1.8e308") << inf;
        QTest::newRow("the largest") << QStringLiteral("1.7976931348623157e308") << DBL_MAX;
        QTest::newRow("followed by text") << QStringLiteral(" 1e999abc") << inf;
        QTest::newRow("12.5") << QStringLiteral("12.5") << 12.5;
        QTest::newRow("comma ends the number") << QStringLiteral("12,5") << 12.0;
        QTest::newRow("point first") << QStringLiteral("-.5") << -0.5;
        QTest::newRow("exponent without digits") << QStringLiteral("2e+") << 2.0;
        QTest::newRow("no number") << QStringLiteral("abc") << 0.0;
        QTest::newRow("a point alone") << QStringLiteral(".") << 0.0;
    }
    void numbersReadAsStrtod() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        const double value = NSStr(text)->doubleValue();
        QCOMPARE(value, expected);
        QCOMPARE(std::signbit(value), std::signbit(expected));
    }

    // A float past FLT_MAX is an infinity, as strtof gives it; below FLT_MIN's subnormals, zero.
    void floatValueBeyondSinglePrecision_data() {
        const float inf = std::numeric_limits<float>::infinity();
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("expected");
        QTest::newRow("1e39") << QStringLiteral("1e39") << inf;
        QTest::newRow("-1e39") << QStringLiteral("-1e39") << -inf;
        QTest::newRow("1e999") << QStringLiteral("1e999") << inf;
        QTest::newRow("1e-50") << QStringLiteral("1e-50") << 0.0f;
        QTest::newRow("the largest float") << QStringLiteral("3.4028235e38") << FLT_MAX;
        QTest::newRow("999999.99") << QStringLiteral("999999.99") << 1000000.0f;
    }
    void floatValueBeyondSinglePrecision() {
        QFETCH(QString, text);
        QFETCH(float, expected);
        QCOMPARE(NSStr(text)->floatValue(), expected);
    }

    // A user whose locale writes decimals with a comma still gets a point, both ways. The
    // locale is built for the test with localedef, since a machine may have none installed.
    void numbersIgnoreTheUsersDecimalComma() {
        QTemporaryDir locales;
        QVERIFY(locales.isValid());
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                         QStringLiteral("ISO-8859-1"), locales.filePath(QStringLiteral("de_DE"))});
        if (!localedef.waitForFinished(120000) || localedef.exitStatus() != QProcess::NormalExit ||
            localedef.exitCode() != 0)
            QSKIP("localedef cannot build a German locale here");
        qputenv("LOCPATH", QFile::encodeName(locales.path()));
        const bool german = std::setlocale(LC_ALL, "de_DE") != nullptr;
        qunsetenv("LOCPATH");
        QVERIFY(german);
        char c[16];
        std::snprintf(c, sizeof c, "%.1f", 0.5);
        const QString inLocale = QString::fromLatin1(c);
        const QString formatted = NSString::stringWithFormat("%.1f", 0.5)->qString();
        const double read = NSStr(QStringLiteral("0.5"))->doubleValue();
        const double readComma = NSStr(QStringLiteral("0,5"))->doubleValue();
        std::setlocale(LC_ALL, "C");
        QCOMPARE(inLocale, QStringLiteral("0,5"));  // the locale is in force
        QCOMPARE(formatted, QStringLiteral("0.5"));
        QCOMPARE(read, 0.5);
        QCOMPARE(readComma, 0.0);
    }
};

QTEST_GUILESS_MAIN(tst_NSString)
#include "tst_NSString.moc"
