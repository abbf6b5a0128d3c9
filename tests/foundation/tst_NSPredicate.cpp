#include "DataFolder.h"
#include "NSNumber.h"
#include "NSPredicate.h"

#include <QtTest>

class tst_NSPredicate : public QObject {
    Q_OBJECT

    DataFolder dataFolder_;

    static bool matches(const QString& format, const QString& pattern, const QString& text) {
        const auto p = NSPredicate::predicateWithFormat(format, {NSStr(pattern)});
        return p && p->evaluateWithObject(NSStr(text));
    }

private slots:
    void wholeStringMatch_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("anchored") << QStringLiteral("^[0-9]*$") << QStringLiteral("123") << true;
        QTest::newRow("unanchored still whole") << QStringLiteral("[0-9]+") << QStringLiteral("12a") << false;
        QTest::newRow("prefix is not enough") << QStringLiteral("ab") << QStringLiteral("abc") << false;
        QTest::newRow("empty text, star") << QStringLiteral("^[0-9]*$") << QString() << true;
        QTest::newRow("\\d is any decimal digit") << QStringLiteral("\\d+") << QStringLiteral("١٢３") << true;
        QTest::newRow("[0-9] is ASCII only") << QStringLiteral("[0-9]+") << QStringLiteral("３") << false;
        QTest::newRow("class holds the comma") << QStringLiteral("[0,0-9]") << QStringLiteral(",") << true;
        QTest::newRow("surrogate pair is one character") << QStringLiteral(".") << QStringLiteral("😀") << true;
        QTest::newRow("lone surrogate half") << QStringLiteral("^[0-9]*$") << QString(QChar(0xD83D)) << false;
    }
    void wholeStringMatch() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(tst_NSPredicate::matches(QStringLiteral("SELF MATCHES %@"), pattern, text), matches);
    }

    void flagsAndLiterals() {
        QVERIFY(matches(QStringLiteral("SELF MATCHES[c] %@"), QStringLiteral("abc"), QStringLiteral("ABC")));
        QVERIFY(!matches(QStringLiteral("SELF MATCHES %@"), QStringLiteral("abc"), QStringLiteral("ABC")));
        QVERIFY(matches(QStringLiteral("SELF MATCHES[cd] %@"), QStringLiteral("cafe"), QStringLiteral("CAFÉ")));
        const auto literal = NSPredicate::predicateWithFormat(QStringLiteral("SELF MATCHES '\\\\d{2}'"));
        QVERIFY(literal);
        QVERIFY(literal->evaluateWithObject(NSStr(QStringLiteral("42"))));
    }

    void badInput() {
        // A pattern ICU rejects never matches; the platform would raise at evaluation.
        QVERIFY(!matches(QStringLiteral("SELF MATCHES %@"), QStringLiteral("(unclosed"), QStringLiteral("(unclosed")));
        const auto p =
            NSPredicate::predicateWithFormat(QStringLiteral("SELF MATCHES %@"), {NSStr(QStringLiteral(".*"))});
        QVERIFY(!p->evaluateWithObject(NSNum(5)));
        QVERIFY(!p->evaluateWithObject(id()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsupported predicate format"));
        QVERIFY(!NSPredicate::predicateWithFormat(QStringLiteral("SELF BEGINSWITH %@"), {NSStr(QStringLiteral("a"))}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsupported predicate format"));
        QVERIFY(!NSPredicate::predicateWithFormat(QStringLiteral("SELF MATCHES %@")));
    }
};

QTEST_GUILESS_MAIN(tst_NSPredicate)
#include "tst_NSPredicate.moc"
