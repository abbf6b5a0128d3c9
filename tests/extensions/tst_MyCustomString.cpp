#include "DataFolder.h"
#include "MyCustomString.h"

#include <QtTest>

using namespace MyCustomString;

class tst_MyCustomString : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;
    static Ref<NSString> s(const QString& text) { return NSStr(text); }

private slots:
    void absoluteString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks only") << QStringLiteral(" \t\r\n \u000b\u000c") << QString();
        QTest::newRow("inner runs stay") << QStringLiteral("  a   b\t\tc \n") << QStringLiteral("a   b\t\tc");
        QTest::newRow("wide and no-break") << QStringLiteral("\u3000\u00a0前缀\u2028\u0085") << QStringLiteral("前缀");
        QTest::newRow("nothing to trim") << QStringLiteral("Qox") << QStringLiteral("Qox");
        QTest::newRow("zero width space is not white")
            << QStringLiteral("\u200bQ\u200b") << QStringLiteral("\u200bQ\u200b");
    }
    void absoluteString() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(MyCustomString::absoluteString(s(text))->qString(), expected);
    }

    // RFC 1321 test suite, upper-cased.
    void md5_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QString() << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");
        QTest::newRow("a") << QStringLiteral("a") << QStringLiteral("0CC175B9C0F1B6A831C399E269772661");
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
        QTest::newRow("message digest") << QStringLiteral("message digest")
                                        << QStringLiteral("F96B697D7CB7938D525A2F31AAF161D0");
        QTest::newRow("ends at U+0000") << QStringLiteral("abc") + QChar(0) + QStringLiteral("def")
                                        << QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
        QTest::newRow("U+0000 first") << QString(QChar(0)) + QStringLiteral("abc")
                                      << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");
        QTest::newRow("utf-8 bytes") << QStringLiteral("中文") << QStringLiteral("A7BAC2239FCDCB3A067903D8077C4A07");
    }
    void md5() {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(md5_32Bit_String(s(text))->qString(), digest);
    }

    void md5OfUnpairedSurrogate() {
        const auto digest = md5_32Bit_String(s(QStringLiteral("a") + QChar(0xD800)));
        QVERIFY(digest);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(digest->qString()).hasMatch());
    }

    void onlyIntegerString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mixed") << QStringLiteral("a1-b2.3 4+5e6") << QStringLiteral("123456");
        QTest::newRow("no digits") << QStringLiteral("abc") << QString();
        QTest::newRow("full-width digits") << QStringLiteral("１２３") << QString();
        QTest::newRow("arabic-indic digits") << QStringLiteral("٣٤") << QString();
        QTest::newRow("surrogate pairs") << QStringLiteral("😀1𝟘2") << QStringLiteral("12");
        QTest::newRow("digits only") << QStringLiteral("0123") << QStringLiteral("0123");
    }
    void onlyIntegerString() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto result = MyCustomString::onlyIntegerString(s(text));
        QCOMPARE(result->qString(), expected);
        QVERIFY(as<NSMutableString>(std::static_pointer_cast<NSObject>(result)));
    }
    void onlyIntegerStringOfEmptyIsItself() {
        const auto empty = NSString::string();
        QVERIFY(MyCustomString::onlyIntegerString(empty) == empty);
    }

    void pinyinString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chinese") << QStringLiteral("你好") << QStringLiteral("ni hao");
        QTest::newRow("diacritics") << QStringLiteral("Crème brûlée") << QStringLiteral("Creme brulee");
        QTest::newRow("latin unchanged") << QStringLiteral("abc 123") << QStringLiteral("abc 123");
        QTest::newRow("cyrillic") << QStringLiteral("Москва") << QStringLiteral("Moskva");
    }
    void pinyinString() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(MyCustomString::pinyinString(s(text))->qString(), expected);
    }

    void dictionary() {
        const id object = MyCustomString::dictionary(s(QStringLiteral("{\"a\":{\"b\":[1]}}")));
        const auto d = as<NSMutableDictionary>(object);
        QVERIFY(d);
        QVERIFY(as<NSMutableDictionary>(d->objectForKey(QStringLiteral("a"))));
        QVERIFY(as<NSMutableArray>(MyCustomString::dictionary(s(QStringLiteral("[1,2]")))));
        QVERIFY(!MyCustomString::dictionary(s(QStringLiteral("42"))));
        QVERIFY(!MyCustomString::dictionary(s(QStringLiteral("plain words"))));
        QVERIFY(!MyCustomString::dictionary(s(QString())));
        QVERIFY(!MyCustomString::dictionary(s(QStringLiteral("[\"") + QChar(0xDC00) + QStringLiteral("\"]"))));
    }

    void random32bitString() {
        QSet<QString> seen;
        std::array<int, 26> counts{};
        for (int i = 0; i < 400; ++i) {
            const QString text = MyCustomString::random32bitString()->qString();
            QCOMPARE(text.size(), 32);
            for (const QChar c : text) {
                QVERIFY2(c >= u'A' && c <= u'Z', qPrintable(text));
                ++counts[c.unicode() - u'A'];
            }
            seen.insert(text);
        }
        QCOMPARE(seen.size(), 400);
        // 12,800 letters: each letter expected 492 times; a missing or doubled letter fails.
        for (int c : counts) QVERIFY2(c > 350 && c < 650, qPrintable(QString::number(c)));
    }

    void isValidateMobile_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("130") << QStringLiteral("13012345678") << true;
        QTest::newRow("139") << QStringLiteral("13912345678") << true;
        QTest::newRow("150") << QStringLiteral("15012345678") << true;
        QTest::newRow("154") << QStringLiteral("15412345678") << false;
        QTest::newRow("15 comma") << QStringLiteral("15,12345678") << false;
        QTest::newRow("180") << QStringLiteral("18012345678") << true;
        QTest::newRow("18 comma") << QStringLiteral("18,12345678") << true;
        QTest::newRow("140") << QStringLiteral("14012345678") << false;
        QTest::newRow("160") << QStringLiteral("16012345678") << false;
        QTest::newRow("170") << QStringLiteral("17012345678") << true;
        QTest::newRow("179") << QStringLiteral("17912345678") << true;
        QTest::newRow("ten digits") << QStringLiteral("1381234567") << false;
        QTest::newRow("twelve digits") << QStringLiteral("138123456789") << false;
        QTest::newRow("arabic-indic tail") << QStringLiteral("138٠١٢٣٤٥٦٧") << true;
        QTest::newRow("full-width head") << QStringLiteral("１3812345678") << false;
        QTest::newRow("letters") << QStringLiteral("138abcdefgh") << false;
    }
    void isValidateMobile() {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QCOMPARE(MyCustomString::isValidateMobile(NSString::string(), s(number)), valid);
    }

    void isValidateQQ_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("5 digits") << QStringLiteral("10001") << true;
        QTest::newRow("10 digits") << QStringLiteral("9876543210") << true;
        QTest::newRow("4 digits") << QStringLiteral("1000") << false;
        QTest::newRow("11 digits") << QStringLiteral("12345678901") << false;
        QTest::newRow("leading zero") << QStringLiteral("012345") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void isValidateQQ() {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QCOMPARE(MyCustomString::isValidateQQ(NSString::string(), s(number)), valid);
    }

    void isValidateEmail_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("user@example.com") << true;
        QTest::newRow("all allowed signs") << QStringLiteral("a.b_c%d+e-f@mail-1.example.cn") << true;
        QTest::newRow("four letters") << QStringLiteral("a@b.info") << true;
        QTest::newRow("one letter") << QStringLiteral("a@b.c") << false;
        QTest::newRow("five letters") << QStringLiteral("a@b.abcde") << false;
        QTest::newRow("digit in ending") << QStringLiteral("a@b.c0m") << false;
        QTest::newRow("no local part") << QStringLiteral("@b.cn") << false;
        QTest::newRow("blank") << QStringLiteral("a b@c.cn") << false;
        QTest::newRow("text after") << QStringLiteral("a@b.cn x") << false;
    }
    void isValidateEmail() {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(MyCustomString::isValidateEmail(NSString::string(), s(address)), valid);
    }

    void testsLookAtTheArgumentOnly() {
        const auto receiver = s(QStringLiteral("13812345678"));
        QVERIFY(!MyCustomString::isValidateMobile(receiver, s(QStringLiteral("x"))));
        QVERIFY(MyCustomString::isValidateQQ(s(QStringLiteral("x")), s(QStringLiteral("12345"))));
        QVERIFY(!MyCustomString::isValidateEmail(s(QStringLiteral("a@b.cn")), nullptr));
    }
};

QTEST_GUILESS_MAIN(tst_MyCustomString)
#include "tst_MyCustomString.moc"
