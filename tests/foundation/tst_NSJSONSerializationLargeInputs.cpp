#include "NSJSONSerialization.h"

#include <QtTest>

// Inputs of hundreds of megabytes: seconds and gigabytes of memory, so labelled slow (the
// default test run leaves them out; CI runs them).
class tst_NSJSONSerializationLargeInputs : public QObject {
    Q_OBJECT

    static id parse(const QByteArray& text) {
        return NSJSONSerialization::JSONObjectWithData(NSData::dataWithBytes(text), 0, nullptr);
    }

private slots:
    void largeInputs() {
        // 200 MB: one long string, and a long flat array of small values.
        QByteArray huge;
        huge.reserve(200 * 1024 * 1024 + 16);
        huge += "[\"";
        huge.append(200 * 1024 * 1024, 'x');
        huge += "\"]";
        const auto one = as<NSArray>(parse(huge));
        QVERIFY(one);
        QCOMPARE(as<NSString>(one->objectAtIndex(0))->length(), 200u * 1024 * 1024);
        huge.clear();
        huge += '[';
        for (int i = 0; i < 100 * 1024 * 1024 / 2 - 1; ++i) huge += "0,";
        huge += "0]";
        const auto many = as<NSArray>(parse(huge));
        QVERIFY(many);
        QCOMPARE(many->count(), 100u * 1024 * 1024 / 2);
        // Truncated at 200 MB: refused.
        huge.chop(1);
        QVERIFY(!parse(huge));
    }
};

QTEST_GUILESS_MAIN(tst_NSJSONSerializationLargeInputs)
#include "tst_NSJSONSerializationLargeInputs.moc"
