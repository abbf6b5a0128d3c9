#include "DataFolder.h"
#include "NSDate.h"
#include "NSJSONSerialization.h"

#include <QtTest>

#include <bit>
#include <cmath>

class tst_NSJSONSerialization : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;

    static id parse(const QByteArray& text, NSJSONReadingOptions options = 0, Ref<NSError>* error = nullptr) {
        return NSJSONSerialization::JSONObjectWithData(NSData::dataWithBytes(text), options, error);
    }
    static QByteArray write(const id& object, NSJSONWritingOptions options = 0) {
        const auto data = NSJSONSerialization::dataWithJSONObject(object, options, nullptr);
        return data ? data->bytes() : QByteArray("<nil>");
    }

private slots:
    void readsValuesWithPlatformClasses() {
        Ref<NSError> error;
        const auto root =
            as<NSDictionary>(parse("{\"s\":\"文字\",\"i\":-12,\"big\":9007199254740993,\"u\":18446744073709551615,"
                                   "\"d\":0.5,\"t\":true,\"f\":false,\"n\":null,\"a\":[1],\"o\":{}}",
                                   0, &error));
        QVERIFY(root);
        QVERIFY(!error);
        QCOMPARE(root->className(), QStringLiteral("__NSDictionaryI"));
        QCOMPARE(as<NSString>(root->objectForKey(QStringLiteral("s")))->qString(), QStringLiteral("文字"));
        QCOMPARE(as<NSNumber>(root->objectForKey(QStringLiteral("i")))->longLongValue(), -12);
        // Integers stay exact past 2^53.
        QCOMPARE(as<NSNumber>(root->objectForKey(QStringLiteral("big")))->longLongValue(), 9007199254740993LL);
        QCOMPARE(as<NSNumber>(root->objectForKey(QStringLiteral("u")))->unsignedLongLongValue(),
                 18446744073709551615ULL);
        QCOMPARE(as<NSNumber>(root->objectForKey(QStringLiteral("d")))->doubleValue(), 0.5);
        const auto t = as<NSNumber>(root->objectForKey(QStringLiteral("t")));
        QVERIFY(t && t->isBool() && t->boolValue());
        QCOMPARE(t->className(), QStringLiteral("__NSCFBoolean"));
        QCOMPARE(describe(root->objectForKey(QStringLiteral("f"))), QStringLiteral("0"));
        QVERIFY(root->objectForKey(QStringLiteral("n")) == NSNull::null());
        QCOMPARE(root->objectForKey(QStringLiteral("a"))->className(), QStringLiteral("__NSArrayI"));
        QVERIFY(!isKindOf<NSMutableDictionary>(root->objectForKey(QStringLiteral("o"))));
    }

    void mutableContainersOption() {
        const auto root = as<NSMutableArray>(parse("[{\"k\":[]},\"x\"]", NSJSONReadingMutableContainers));
        QVERIFY(root);
        QCOMPARE(root->className(), QStringLiteral("__NSArrayM"));
        const auto inner = as<NSMutableDictionary>(root->objectAtIndex(0));
        QVERIFY(inner);
        QVERIFY(as<NSMutableArray>(inner->objectForKey(QStringLiteral("k"))));
        QVERIFY(!as<NSMutableString>(root->objectAtIndex(1)));
        const auto leaves = as<NSArray>(parse("[\"x\"]", NSJSONReadingMutableLeaves));
        QVERIFY(as<NSMutableString>(leaves->objectAtIndex(0)));
    }

    void keysKeepOrderAndLastRepeatWins() {
        const auto root = as<NSDictionary>(parse("{\"b\":1,\"a\":2,\"b\":3,\"\":4}"));
        QVERIFY(root);
        QCOMPARE(root->count(), 3u);
        QCOMPARE(describe(root->entries()[0].first), QStringLiteral("b"));
        QCOMPARE(describe(root->objectForKey(QStringLiteral("b"))), QStringLiteral("3"));
        QCOMPARE(describe(root->objectForKey(QStringLiteral(""))), QStringLiteral("4"));
        // Many keys: the lookup index is built and still finds each one.
        QByteArray many = "{";
        for (int i = 0; i < 40; ++i)
            many += QByteArray(i ? "," : "") + "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i);
        many += ",\"k7\":\"again\"}";
        const auto big = as<NSDictionary>(parse(many));
        QCOMPARE(big->count(), 40u);
        QCOMPARE(describe(big->objectForKey(QStringLiteral("k7"))), QStringLiteral("again"));
        QCOMPARE(describe(big->objectForKey(QStringLiteral("k39"))), QStringLiteral("39"));
    }

    // Every number reads as the correctly rounded double of its text; integers stay exact where
    // they fit 64 bits. The doubles are written in hexadecimal, exactly; the decimal cases are the
    // published hard ones (halfway cases, the subnormal boundaries, the strtod hang inputs).
    void readsNumbersExactly_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<quint64>("unsignedInteger");
        QTest::addColumn<double>("real");
        const auto integer = [](const char* row, const char* text, qint64 value) {
            QTest::newRow(row) << QByteArray(text) << int(NSNumber::Kind::Int) << value << quint64(0) << 0.0;
        };
        const auto real = [](const char* row, const QByteArray& text, double value) {
            QTest::newRow(row) << text << int(NSNumber::Kind::Double) << qint64(0) << quint64(0) << value;
        };
        integer("zero", "0", 0);
        integer("minus zero integer", "-0", 0);
        integer("2^53 + 1", "9007199254740993", 9007199254740993LL);
        integer("int64 max", "9223372036854775807", INT64_MAX);
        integer("int64 min", "-9223372036854775808", INT64_MIN);
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << int(NSNumber::Kind::UInt) << qint64(0)
                              << quint64(9223372036854775808ULL) << 0.0;
        QTest::newRow("uint64 max") << QByteArray("18446744073709551615") << int(NSNumber::Kind::UInt) << qint64(0)
                                    << quint64(18446744073709551615ULL) << 0.0;
        real("below int64 min", "-9223372036854775809", -0x1p63);
        real("2^64", "18446744073709551616", 0x1p64);
        real("2^64 and a half", "18446744073709551616.5", 0x1p64);
        real("minus zero", "-0.0", -0.0);
        real("minus zero with exponent", "-0e5", -0.0);
        real("zero with huge exponent", "0e999999999", 0.0);
        real("zero fraction with exponent past double", "0.0e500", 0.0);
        real("underflow", "1e-400", 0.0);
        real("negative underflow", "-1e-400", -0.0);
        real("exponent past 32 bits", "1e-99999999999999999999", 0.0);
        real("2^53 + 1 as a fraction: tie to even", "9007199254740993.0", 0x1p53);
        real("just above the tie", "9007199254740993.000000000001", 0x1.0000000000001p53);
        real("1e23", "1e23", 0x1.52d02c7e14af6p+76);
        real("0.1 spelled exactly", "0.1000000000000000055511151231257827021181583404541015625", 0x1.999999999999ap-4);
        real("largest subnormal (strtod hang)", "2.2250738585072011e-308", 0x0.fffffffffffffp-1022);
        real("smallest normal (strtod hang)", "2.2250738585072012e-308", 0x1p-1022);
        real("smallest subnormal", "4.9406564584124654e-324", 0x1p-1074);
        real("just above half the smallest subnormal", "2.4703282292062328e-324", 0x1p-1074);
        real("just below half the smallest subnormal", "2.4703282292062327e-324", 0.0);
        real("2^1023", "8.98846567431158e307", 0x1p1023);
        real("largest double", "1.7976931348623157e308", 0x1.fffffffffffffp+1023);
        real("just below the overflow tie", "1.7976931348623158e308", 0x1.fffffffffffffp+1023);
        real("401 digits, negative exponent", "1" + QByteArray(400, '0') + "e-300", 1e100);
        real("350 zeros after the point", "0." + QByteArray(350, '0') + "1e400", 1e49);
        // Inputs the fuzz target found: the former reader took undefined paths on them.
        real("zero with exponent 88", "0e88", 0.0);
        real("underflow far past the subnormals", "-9222011e-560", -0.0);
    }
    void readsNumbersExactly() {
        QFETCH(QByteArray, text);
        QFETCH(int, kind);
        QFETCH(qint64, integer);
        QFETCH(quint64, unsignedInteger);
        QFETCH(double, real);
        Ref<NSError> error;
        const auto root = as<NSArray>(parse("[" + text + "]", 0, &error));
        QVERIFY2(root, error ? qPrintable(describe(error)) : "nil");
        const auto number = as<NSNumber>(root->objectAtIndex(0));
        QVERIFY(number);
        QCOMPARE(int(number->kind()), kind);
        switch (number->kind()) {
            case NSNumber::Kind::Int:
                QCOMPARE(number->longLongValue(), integer);
                break;
            case NSNumber::Kind::UInt:
                QCOMPARE(number->unsignedLongLongValue(), unsignedInteger);
                break;
            default:
                // Bit for bit, so that a zero keeps its sign.
                QCOMPARE(std::bit_cast<quint64>(number->doubleValue()), std::bit_cast<quint64>(real));
        }
    }

    void rejects_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank") << QByteArray(" \n");
        QTest::newRow("bare number") << QByteArray("42");
        QTest::newRow("bare string") << QByteArray("\"text\"");
        QTest::newRow("bare null") << QByteArray("null");
        QTest::newRow("plain words") << QByteArray("hello world");
        QTest::newRow("truncated object") << QByteArray("{\"title\":\"a\",\"list\":[1,2");
        QTest::newRow("truncated string") << QByteArray("[\"abc");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("single quotes") << QByteArray("['a']");
        QTest::newRow("two roots") << QByteArray("[1][2]");
        QTest::newRow("zero byte after root") << QByteArray("[1]\0[2]", 7);
        QTest::newRow("zero byte inside") << QByteArray("[\"a\0b\"]", 7);
        QTest::newRow("latin-1 byte") << QByteArray("[\"caf\xe9\"]");
        QTest::newRow("overlong utf-8") << QByteArray("[\"\xc0\xaf\"]");
        QTest::newRow("cut utf-8 sequence") << QByteArray("[\"\xe4\xb8\"]");
        QTest::newRow("utf-8 in a key") << QByteArray("{\"\xff\":1}");
        QTest::newRow("latin-1 byte outside strings") << QByteArray("[1,\xe9]");
        QTest::newRow("encoded surrogate") << QByteArray("[\"\xed\xa0\x80\"]");
        QTest::newRow("lone low surrogate escape") << QByteArray("[\"\\udc00\"]");
        QTest::newRow("lone high surrogate escape") << QByteArray("[\"\\ud800x\"]");
        QTest::newRow("NaN") << QByteArray("[NaN]");
        QTest::newRow("comment") << QByteArray("[1] // c");
        QTest::newRow("bad utf-16") << QByteArray("\xff\xfe[\x00\x00\xd8]\x00", 8);
        // Numbers beyond the range of double: the platform's JSON values hold finite numbers only.
        QTest::newRow("1e400") << QByteArray("[1e400]");
        QTest::newRow("-1e400") << QByteArray("[-1e400]");
        QTest::newRow("at the overflow tie") << QByteArray("[1.7976931348623159e308]");
        QTest::newRow("100e307") << QByteArray("[100e307]");
        QTest::newRow("401 digits") << QByteArray("[1") + QByteArray(400, '0') + "]";
        // Found by the fuzz target: the former reader gave a finite number, NaN, or read past its table.
        QTest::newRow("8e308") << QByteArray("[8e308]");
        QTest::newRow("-2.22e308 with 19 digits") << QByteArray("[-2.223372036854775879e308]");
        QTest::newRow("73 digits, exponent 30000") << QByteArray("[-") + QByteArray(73, '4') + "e030000]";
        QTest::newRow("leading zero") << QByteArray("[01]");
        QTest::newRow("minus alone") << QByteArray("[-]");
        QTest::newRow("plus sign") << QByteArray("[+1]");
        QTest::newRow("point without digits") << QByteArray("[1.]");
        QTest::newRow("point first") << QByteArray("[.5]");
        QTest::newRow("exponent without digits") << QByteArray("[1e+]");
        QTest::newRow("hexadecimal") << QByteArray("[0x10]");
        QTest::newRow("Infinity") << QByteArray("[Infinity]");
        QTest::newRow("control character after 8 bytes") << QByteArray("[\"abcdefghi\x01\"]");
        QTest::newRow("unknown escape") << QByteArray("[\"a\\x\"]");
        QTest::newRow("short unicode escape") << QByteArray("[\"\\u12\"]");
        QTest::newRow("unterminated long string") << QByteArray("[\"abcdefghijklmnop");
        QTest::newRow("missing colon") << QByteArray("{\"a\" 1}");
        QTest::newRow("number as key") << QByteArray("{1:2}");
        QTest::newRow("comma after key") << QByteArray("{\"a\":1,}");
        QTest::newRow("truncated literal") << QByteArray("[tru]");
    }
    void rejects() {
        QFETCH(QByteArray, text);
        Ref<NSError> error;
        QVERIFY(!parse(text, 0, &error));
        QVERIFY(error);
        QCOMPARE(error->domain(), NSCocoaErrorDomain);
        QCOMPARE(error->code(), 3840);
    }

    void readsStrings_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray("\"\"") << QString();
        QTest::newRow("quote past the first 8 bytes") << QByteArray("\"abcdefghijk\"") << QStringLiteral("abcdefghijk");
        QTest::newRow("escape past the first 8 bytes")
            << QByteArray("\"abcdefghij\\\"k\\\\l\"") << QStringLiteral("abcdefghij\"k\\l");
        QTest::newRow("all short escapes") << QByteArray("\"\\b\\f\\n\\r\\t\\/\"") << QStringLiteral("\b\f\n\r\t/");
        QTest::newRow("unicode escapes") << QByteArray("\"\\u5fae\\u4FE1 \\u0000\"")
                                         << QStringLiteral("微信 ") + QChar(0);
        QTest::newRow("surrogate pair escape") << QByteArray("\"\\ud83d\\ude00\"") << QStringLiteral("😀");
        QTest::newRow("raw text beside escapes") << QByteArray("\"微\\n信😀\"") << QStringLiteral("微\n信😀");
        QTest::newRow("long chinese") << QByteArray("\"朋友圈加粉的十个技巧，微商如何写出吸引人的文案\"")
                                      << QStringLiteral("朋友圈加粉的十个技巧，微商如何写出吸引人的文案");
    }
    void readsStrings() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        // Twice in one document: the second may be the shared object of the first, never another text.
        const auto root = as<NSArray>(parse("[" + text + "," + text + "]"));
        QVERIFY(root);
        QCOMPARE(as<NSString>(root->objectAtIndex(0))->qString(), expected);
        QCOMPARE(as<NSString>(root->objectAtIndex(1))->qString(), expected);
    }

    void fragmentsOption() {
        QCOMPARE(describe(parse("42", NSJSONReadingFragmentsAllowed)), QStringLiteral("42"));
        QVERIFY(parse("null", NSJSONReadingFragmentsAllowed) == NSNull::null());
    }

    void otherEncodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("[\"中\"]");
        const auto utf16le = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QByteArray utf16be = utf16le;
        for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2) std::swap(utf16be[i], utf16be[i + 1]);
        QTest::newRow("utf-8 bom") << QByteArray("\xef\xbb\xbf") + text.toUtf8();
        QTest::newRow("utf-16le") << utf16le;
        QTest::newRow("utf-16be") << utf16be;
        QTest::newRow("utf-16le bom") << QByteArray("\xff\xfe") + utf16le;
        QByteArray utf32le;
        for (const QChar c : text) {
            const char32_t u = c.unicode();
            for (int b = 0; b < 4; ++b) utf32le += static_cast<char>((u >> (8 * b)) & 0xff);
        }
        QTest::newRow("utf-32le") << utf32le;
    }
    void otherEncodings() {
        QFETCH(QByteArray, bytes);
        const auto root = as<NSArray>(parse(bytes));
        QVERIFY(root);
        QCOMPARE(describe(root->objectAtIndex(0)), QStringLiteral("中"));
    }

    void nestingLimit() {
        const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
        Ref<NSError> error;
        QVERIFY(parse(nested(512), 0, &error));
        QVERIFY(!error);
        QVERIFY(!parse(nested(513), 0, &error));
        QVERIFY(error);
        // Far deeper than any stack could recurse: refused, not a crash.
        QVERIFY(!parse(nested(100000)));
        QVERIFY(!parse(QByteArray(100000, '[')));
        QByteArray objects;
        for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
        QVERIFY(!parse(objects + "1" + QByteArray(100000, '}')));
    }

    void writesCompactJson_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}");
        QTest::newRow("empty array") << QByteArray("[]") << QByteArray("[]");
        QTest::newRow("order kept") << QByteArray("{ \"z\" : 1, \"a\" : [ true , false , null ] }")
                                    << QByteArray("{\"z\":1,\"a\":[true,false,null]}");
        QTest::newRow("escapes") << QByteArray("[\"q\\\"b\\\\s/n\\n\\t\\u0001\"]")
                                 << QByteArray("[\"q\\\"b\\\\s\\/n\\n\\t\\u0001\"]");
        QTest::newRow("unicode raw") << QByteArray("[\"中文😀\"]") << QByteArray("[\"中文😀\"]");
        QTest::newRow("numbers") << QByteArray("[0,-5,0.25,1e+300,9223372036854775807]")
                                 << QByteArray("[0,-5,0.25,1e+300,9223372036854775807]");
    }
    void writesCompactJson() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(write(parse(input)), expected);
    }

    void writingOptions() {
        const id object = parse("{\"b\":[1,{}],\"a\":\"x/y\"}");
        QCOMPARE(write(object, NSJSONWritingSortedKeys | NSJSONWritingWithoutEscapingSlashes),
                 QByteArray("{\"a\":\"x/y\",\"b\":[1,{}]}"));
        QCOMPARE(write(object, NSJSONWritingPrettyPrinted),
                 QByteArray("{\n  \"b\" : [\n    1,\n    {}\n  ],\n  \"a\" : \"x\\/y\"\n}"));
        QCOMPARE(write(NSStr(QStringLiteral("bare")), NSJSONWritingFragmentsAllowed), QByteArray("\"bare\""));
    }

    void refusesWhatJsonCannotHold() {
        const auto withDate = NSMutableDictionary::dictionary();
        withDate->setObject(NSDate::dateWithTimeIntervalSince1970(0), QStringLiteral("when"));
        Ref<NSError> error;
        QVERIFY(!NSJSONSerialization::dataWithJSONObject(withDate, 0, &error));
        QVERIFY(error);
        QCOMPARE(write(NSArray::arrayWithObjects({NSNumber::numberWithDouble(std::nan(""))})), QByteArray("<nil>"));
        QCOMPARE(write(NSArray::arrayWithObjects({NSNumber::numberWithDouble(HUGE_VAL)})), QByteArray("<nil>"));
        const auto numberKey = NSMutableDictionary::dictionary();
        numberKey->setObject(NSStr(QStringLiteral("v")), NSNum(1));
        QCOMPARE(write(numberKey), QByteArray("<nil>"));
        QCOMPARE(write(NSStr(QStringLiteral("bare"))), QByteArray("<nil>"));
        QCOMPARE(write(NSArray::arrayWithObjects({NSStr(QString(QChar(0xD800)))})), QByteArray("<nil>"));
        const auto loop = NSMutableArray::array();
        loop->addObject(loop);
        QCOMPARE(write(loop), QByteArray("<nil>"));
        loop->removeAllObjects();
        QVERIFY(!NSJSONSerialization::isValidJSONObject(withDate));
        QVERIFY(NSJSONSerialization::isValidJSONObject(NSDictionary::dictionary()));
    }

    void writesDeepNesting() {
        id value = NSArray::array();
        for (int i = 0; i < 100000; ++i) value = NSArray::arrayWithObjects({value});
        const QByteArray text = write(value);
        QCOMPARE(text.size(), 2 * 100001);
        // Take the chain apart from the top so that no destructor recursion runs 100,000 deep.
        while (const auto a = as<NSArray>(value)) value = a->firstObject();
    }

    void roundTripsArticleList() {
        const QByteArray text =
            "[{\"id\":101,\"title\":\"微信加粉技巧\",\"urltitle\":\"http:\\/\\/example.com\\/"
            "a?id=1\",\"tags\":[\"营销\",null],\"meta\":{\"views\":12,\"score\":4.5,\"top\":false}}]";
        const auto parsed = parse(text);
        QCOMPARE(write(parsed), text);
    }
};

QTEST_GUILESS_MAIN(tst_NSJSONSerialization)
#include "tst_NSJSONSerialization.moc"
