#include "DataFolder.h"
#include "MyCustomDictionary.h"

#include <QtTest>

using namespace MyCustomDictionary;

using Object = Ref<NSObject>;
Q_DECLARE_METATYPE(Object)

namespace {
Ref<NSMutableDictionary> with(const QString& key, const id& v) {
    auto d = NSMutableDictionary::dictionary();
    d->setObject(v, key);
    return d;
}
}  // namespace

class tst_MyCustomDictionary : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;

private slots:
    void stringForKey_data() {
        QTest::addColumn<Object>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << Object() << QString();
        QTest::newRow("null object") << Object(NSNull::null()) << QString();
        for (const char* text : {"<null>", "<NULL>", "NULL", "null", "(null)"})
            QTest::newRow(text) << Object(NSStr(QString::fromLatin1(text))) << QString();
        QTest::newRow("Null differs in case") << Object(NSStr(QStringLiteral("Null"))) << QStringLiteral("Null");
        QTest::newRow("contains null") << Object(NSStr(QStringLiteral("nullable"))) << QStringLiteral("nullable");
        QTest::newRow("empty") << Object(NSStr(QString())) << QString();
        QTest::newRow("blanks kept") << Object(NSStr(QStringLiteral(" a "))) << QStringLiteral(" a ");
        QTest::newRow("zero") << Object(NSNum(0)) << QStringLiteral("0");
        QTest::newRow("true") << Object(NSNumber::numberWithBool(true)) << QStringLiteral("1");
        QTest::newRow("false") << Object(NSNumber::numberWithBool(false)) << QStringLiteral("0");
        QTest::newRow("chinese") << Object(NSStr(QStringLiteral("标题"))) << QStringLiteral("标题");
    }
    void stringForKey() {
        QFETCH(Object, stored);
        QFETCH(QString, expected);
        auto dict = NSMutableDictionary::dictionary();
        if (stored) dict->setObject(stored, QStringLiteral("k"));
        const auto text = MyCustomDictionary::stringForKey(dict, QStringLiteral("k"));
        QVERIFY(text);
        QCOMPARE(text->qString(), expected);
    }

    void stringForKeyOfContainerIsNotEmpty() {
        const auto text =
            MyCustomDictionary::stringForKey(with(QStringLiteral("k"), NSArray::array()), QStringLiteral("k"));
        QVERIFY(text->length() > 0);
    }

    void dictionaryForKeyGivesTheStoredDictionary() {
        auto inner = NSMutableDictionary::dictionary();
        const auto outer = with(QStringLiteral("inner"), inner);
        const auto got = MyCustomDictionary::dictionaryForKey(outer, QStringLiteral("inner"));
        QVERIFY(got == inner);
        as<NSMutableDictionary>(got)->setObject(NSNum(1), QStringLiteral("added"));
        QCOMPARE(as<NSDictionary>(outer->objectForKey(QStringLiteral("inner")))->count(), 1u);
        auto list = NSMutableArray::array();
        QVERIFY(MyCustomDictionary::arrayForKey(with(QStringLiteral("l"), list), QStringLiteral("l")) == list);
    }

    void wrongKindsGiveEmptyImmutable_data() {
        QTest::addColumn<Object>("stored");
        QTest::newRow("missing") << Object();
        QTest::newRow("null") << Object(NSNull::null());
        QTest::newRow("string") << Object(NSStr(QStringLiteral("{}")));
        QTest::newRow("number") << Object(NSNum(1));
    }
    void wrongKindsGiveEmptyImmutable() {
        QFETCH(Object, stored);
        auto dict = NSMutableDictionary::dictionary();
        if (stored) dict->setObject(stored, QStringLiteral("k"));
        const auto d = MyCustomDictionary::dictionaryForKey(dict, QStringLiteral("k"));
        QVERIFY(d && d->count() == 0 && !isKindOf<NSMutableDictionary>(d));
        const auto a = MyCustomDictionary::arrayForKey(dict, QStringLiteral("k"));
        QVERIFY(a && a->count() == 0 && !isKindOf<NSMutableArray>(a));
    }

    void otherKindOfContainer() {
        QCOMPARE(MyCustomDictionary::dictionaryForKey(with(QStringLiteral("k"), NSMutableArray::array()),
                                                      QStringLiteral("k"))
                     ->count(),
                 0u);
        const auto a = MyCustomDictionary::arrayForKey(with(QStringLiteral("k"), with(QStringLiteral("x"), NSNum(1))),
                                                       QStringLiteral("k"));
        QVERIFY(a && a->count() == 0);
    }

    void jsonString() {
        QCOMPARE(json_String(NSDictionary::dictionary())->qString(), QStringLiteral("{}"));
        auto dict = NSMutableDictionary::dictionary();
        dict->setObject(NSStr(QStringLiteral("v")), QStringLiteral("z"));
        dict->setObject(NSArray::arrayWithObjects({NSNum(1), NSNull::null()}), QStringLiteral("a"));
        dict->setObject(with(QStringLiteral("中"), NSNumber::numberWithBool(true)), QStringLiteral("o"));
        QCOMPARE(json_String(dict)->qString(), QStringLiteral("{\"z\":\"v\",\"a\":[1,null],\"o\":{\"中\":true}}"));
        QVERIFY(!json_String(with(QStringLiteral("when"), NSDate::dateWithTimeIntervalSince1970(0))));
    }

    void xmlPostData_data() {
        QTest::addColumn<Object>("dictionary");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << Object(NSDictionary::dictionary()) << QByteArray();
        auto blanks = NSMutableDictionary::dictionary();
        blanks->setObject(NSStr(QString()), QStringLiteral("a"));
        blanks->setObject(NSNull::null(), QStringLiteral("b"));
        blanks->setObject(NSStr(QStringLiteral("null")), QStringLiteral("c"));
        QTest::newRow("all empty texts") << Object(blanks) << QByteArray("<xml></xml>");
        auto mixed = NSMutableDictionary::dictionary();
        mixed->setObject(NSNum(0), QStringLiteral("n"));
        mixed->setObject(NSStr(QStringLiteral("")), QStringLiteral("skip"));
        mixed->setObject(NSStr(QStringLiteral("a<b&c\"")), QStringLiteral("raw"));
        mixed->setObject(NSStr(QStringLiteral("v")), QString());
        QTest::newRow("order, zero, raw text, empty key")
            << Object(mixed) << QByteArray("<xml><n>0</n><raw>a<b&c\"</raw><>v</></xml>");
        QTest::newRow("chinese") << Object(with(QStringLiteral("title"), NSStr(QStringLiteral("中文"))))
                                 << QByteArray("<xml><title>\xe4\xb8\xad\xe6\x96\x87</title></xml>");
    }
    void xmlPostData() {
        QFETCH(Object, dictionary);
        QFETCH(QByteArray, expected);
        const auto data = MyCustomDictionary::xmlPostData(as<NSDictionary>(dictionary));
        QVERIFY(data);
        QCOMPARE(data->bytes(), expected);
        QCOMPARE(data->length(), static_cast<NSUInteger>(expected.size()));
    }
};

QTEST_GUILESS_MAIN(tst_MyCustomDictionary)
#include "tst_MyCustomDictionary.moc"
