#include "DataFolder.h"
#include "MyCustomObject.h"

#include <QtTest>

using MyCustomObject::noNullObject;

namespace {
id parse(const QByteArray& text, NSJSONReadingOptions options = 0) {
    return NSJSONSerialization::JSONObjectWithData(NSData::dataWithBytes(text), options, nullptr);
}
const id& value(const id& dict, const char* key) {
    static id none;
    const auto d = as<NSDictionary>(dict);
    if (!d) return none;
    for (const auto& e : d->entries())
        if (describe(e.first) == QLatin1String(key)) return e.second;
    return none;
}

// A class of our own whose name carries one of the pieces the rule looks for.
class QVNullMarker : public NSObject {
public:
    QString className() const override { return QStringLiteral("QVNullMarker"); }
};
}  // namespace

class tst_MyCustomObject : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;

private slots:
    void replacesNullsAndCopiesContainers_data() {
        QTest::addColumn<NSJSONReadingOptions>("options");
        QTest::newRow("immutable input") << NSJSONReadingOptions(0);
        QTest::newRow("mutable input") << NSJSONReadingMutableContainers;
    }
    void replacesNullsAndCopiesContainers() {
        QFETCH(NSJSONReadingOptions, options);
        const id input = parse("{\"a\":null,\"list\":[1,null,2],\"inner\":{\"x\":null}}", options);
        const id output = noNullObject(input);

        const auto dict = as<NSMutableDictionary>(output);
        QVERIFY(dict);
        QVERIFY(output != input);
        QCOMPARE(dict->count(), 3u);
        QCOMPARE(as<NSString>(value(output, "a"))->qString(), QString());

        const auto list = as<NSMutableArray>(value(output, "list"));
        QVERIFY(list);
        QVERIFY(list != value(input, "list"));
        QCOMPARE(list->count(), 3u);
        QCOMPARE(describe(list->objectAtIndex(1)), QString());
        QVERIFY(isKindOf<NSString>(list->objectAtIndex(1)));
        // The numbers are the parser's own objects.
        const auto inputList = as<NSArray>(value(input, "list"));
        QVERIFY(list->objectAtIndex(0) == inputList->objectAtIndex(0));
        QVERIFY(list->objectAtIndex(2) == inputList->objectAtIndex(2));

        const auto inner = as<NSMutableDictionary>(value(output, "inner"));
        QVERIFY(inner);
        QVERIFY(inner != value(input, "inner"));
        QCOMPARE(describe(inner->objectForKey(QStringLiteral("x"))), QString());

        // Changing the result leaves the input alone.
        dict->setObject(NSStr(QStringLiteral("new")), QStringLiteral("added"));
        list->addObject(NSNum(3));
        inner->removeObjectForKey(QStringLiteral("x"));
        QCOMPARE(as<NSDictionary>(input)->count(), 3u);
        QCOMPARE(inputList->count(), 3u);
        QCOMPARE(as<NSDictionary>(value(input, "inner"))->count(), 1u);
    }

    void emptyContainersAreNewAndMutable() {
        const id emptyObject = parse("{}");
        const id cleanObject = noNullObject(emptyObject);
        QVERIFY(as<NSMutableDictionary>(cleanObject));
        QVERIFY(cleanObject != emptyObject);
        QCOMPARE(as<NSDictionary>(cleanObject)->count(), 0u);
        const id emptyArray = parse("[]", NSJSONReadingMutableContainers);
        const id cleanArray = noNullObject(emptyArray);
        QVERIFY(as<NSMutableArray>(cleanArray));
        QVERIFY(cleanArray != emptyArray);
    }

    void leavesStringsNumbersAndKeysAlone() {
        const id input = parse(
            "{\"s\":[\"null\",\"NULL\",\"Null\",\"<null>\",\"\"],\"t\":true,\"f\":false,\"z\":0,"
            "\"d\":1.5,\"\":1,\"null\":2}");
        const id output = noNullObject(input);
        const auto in = as<NSArray>(value(input, "s"));
        const auto out = as<NSArray>(value(output, "s"));
        QCOMPARE(out->count(), 5u);
        for (NSUInteger i = 0; i < 5; ++i) QVERIFY(out->objectAtIndex(i) == in->objectAtIndex(i));
        for (const char* key : {"t", "f", "z", "d", "", "null"}) {
            QVERIFY2(value(output, key) == value(input, key), key);
            QVERIFY(isKindOf<NSNumber>(value(output, key)));
        }
        // The key objects themselves are kept.
        const auto& inEntries = as<NSDictionary>(input)->entries();
        const auto& outEntries = as<NSDictionary>(output)->entries();
        QCOMPARE(outEntries.size(), inEntries.size());
        for (std::size_t i = 0; i < inEntries.size(); ++i) QVERIFY(outEntries[i].first == inEntries[i].first);
    }

    void singleValues() {
        const id cleaned = noNullObject(NSNull::null());
        QVERIFY(as<NSString>(cleaned));
        QCOMPARE(describe(cleaned), QString());
        QVERIFY(!noNullObject(nullptr));
        const id number = NSNum(5);
        QVERIFY(noNullObject(number) == number);
        const id date = NSDate::dateWithTimeIntervalSince1970(0);
        QVERIFY(noNullObject(date) == date);
        // The rule goes by the class name, not the class.
        QCOMPARE(describe(noNullObject(std::make_shared<QVNullMarker>())), QString());
    }

    void cleanValueGivesEqualValueInNewContainers() {
        const id input = parse("[{\"title\":\"文章\",\"n\":[1,2,{\"k\":\"v\"}]}]");
        const id output = noNullObject(input);
        QVERIFY(output->isEqual(*input));
        QVERIFY(output != input);
        QVERIFY(as<NSArray>(output)->objectAtIndex(0) != as<NSArray>(input)->objectAtIndex(0));
    }

    // A value handed over by its only holder (as the request client does) cleans to the same
    // tree as a copy does: new changeable containers everywhere, nulls replaced, keys findable.
    void handedOverValue_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<NSJSONReadingOptions>("options");
        QByteArray manyKeys = "{";
        for (int i = 0; i < 30; ++i) manyKeys += "\"k" + QByteArray::number(i) + "\":" + (i % 2 ? "null," : "[null],");
        manyKeys += "\"last\":{\"x\":null}}";
        QTest::newRow("article list") << QByteArray(
                                             "[{\"id\":1,\"author\":null,\"tags\":[\"微信\",null,3,true],"
                                             "\"meta\":{\"nested\":{\"a\":[null,{\"b\":null}]}}},[],{}]")
                                      << NSJSONReadingOptions(0);
        QTest::newRow("mutable input") << QByteArray("{\"a\":[null,{\"b\":[null]}]}") << NSJSONReadingMutableContainers;
        QTest::newRow("dictionary with a lookup index") << manyKeys << NSJSONReadingOptions(0);
    }
    void handedOverValue() {
        QFETCH(QByteArray, text);
        QFETCH(NSJSONReadingOptions, options);
        const id copied = noNullObject(parse(text, options));
        id handed = parse(text, options);
        const id cleaned = noNullObject(std::move(handed));
        QVERIFY(!handed);
        QVERIFY(cleaned->isEqual(*copied));
        std::vector<id> pending{cleaned};
        while (!pending.empty()) {
            const id value = pending.back();
            pending.pop_back();
            QVERIFY(!isKindOf<NSNull>(value));
            if (const auto d = as<NSDictionary>(value)) {
                QVERIFY(isKindOf<NSMutableDictionary>(value));
                for (const auto& [key, v] : d->entries()) {
                    QVERIFY(d->objectForKey(key) == v);
                    pending.push_back(v);
                }
            } else if (const auto a = as<NSArray>(value)) {
                QVERIFY(isKindOf<NSMutableArray>(value));
                pending.insert(pending.end(), a->begin(), a->end());
            }
        }
    }

    // A container that someone else still holds is copied, never emptied, even inside a
    // value that was handed over.
    void handedOverValueLeavesSharedContainersAlone() {
        id input = parse("{\"kept\":[7,null,{\"x\":null}],\"other\":[null]}");
        const auto kept = as<NSArray>(as<NSDictionary>(input)->objectForKey(QStringLiteral("kept")));
        const id seven = kept->objectAtIndex(0);
        const id cleaned = noNullObject(std::move(input));
        QCOMPARE(kept->count(), 3u);
        QVERIFY(kept->objectAtIndex(1) == NSNull::null());
        QCOMPARE(as<NSDictionary>(kept->objectAtIndex(2))->count(), 1u);
        QVERIFY(as<NSDictionary>(kept->objectAtIndex(2))->objectForKey(QStringLiteral("x")) == NSNull::null());
        const auto cleanKept = as<NSMutableArray>(as<NSDictionary>(cleaned)->objectForKey(QStringLiteral("kept")));
        QVERIFY(cleanKept && cleanKept != kept);
        QVERIFY(cleanKept->objectAtIndex(0) == seven);
        QCOMPARE(describe(cleanKept->objectAtIndex(1)), QString());
        QVERIFY(as<NSMutableDictionary>(cleanKept->objectAtIndex(2)) != kept->objectAtIndex(2));
    }

    // Every depth the parser accepts, and far beyond for trees built by hand.
    void deepNesting() {
        const QByteArray deepest = QByteArray(NSJSONSerialization::kMaximumNestingDepth - 1, '[') + "{\"a\":null}" +
                                   QByteArray(NSJSONSerialization::kMaximumNestingDepth - 1, ']');
        const id input = parse(deepest);
        QVERIFY(input);
        id node = noNullObject(input);
        for (int i = 0; i < NSJSONSerialization::kMaximumNestingDepth - 1; ++i) {
            QVERIFY(as<NSMutableArray>(node));
            node = as<NSArray>(node)->firstObject();
        }
        QCOMPARE(describe(as<NSMutableDictionary>(node)->objectForKey(QStringLiteral("a"))), QString());

        id built = NSNull::null();
        for (int i = 0; i < 200000; ++i) built = NSArray::arrayWithObjects({built});
        id cleaned = noNullObject(built);
        int depth = 0;
        for (id n = cleaned; as<NSArray>(n); n = as<NSArray>(n)->firstObject()) ++depth;
        QCOMPARE(depth, 200000);
        // Dismantle from the top so that no destructor recurses 200,000 deep.
        for (id* chain : {&built, &cleaned})
            while (const auto a = as<NSArray>(*chain)) *chain = a->firstObject();
    }
};

QTEST_GUILESS_MAIN(tst_MyCustomObject)
#include "tst_MyCustomObject.moc"
