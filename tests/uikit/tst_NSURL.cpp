// URLs as the platform's parser takes them, and the URL a start of the program carries.

#include "LaunchServices.h"
#include "NSURL.h"

#include <QtTest>

class TestNSURL : public QObject {
    Q_OBJECT

private slots:
    void urlWithString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("article address") << QStringLiteral("http://127.0.0.1:8917/articles/01-start.html?a=1#top") << true;
        QTest::newRow("WeChat coming back") << QStringLiteral("wx109b70bc698cfe7d://platformId=wechat?errCode=0") << true;
        QTest::newRow("relative path") << QStringLiteral("articles/02.html") << true;
        QTest::newRow("percent escapes") << QStringLiteral("http://x/%E4%BD%A0") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("space") << QStringLiteral("http://exa mple.com/") << false;
        QTest::newRow("leading space") << QStringLiteral(" http://example.com/") << false;
        QTest::newRow("Chinese") << QStringLiteral("http://example.com/你好") << false;
        QTest::newRow("bad escape") << QStringLiteral("http://example.com/%zz") << false;
        QTest::newRow("cut escape") << QStringLiteral("http://example.com/%4") << false;
        QTest::newRow("scheme with a digit first") << QStringLiteral("1http://example.com/") << false;
        QTest::newRow("only a colon first") << QStringLiteral(":foo") << false;
    }

    void urlWithString() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto url = NSURL::URLWithString(text);
        QCOMPARE(bool(url), valid);
        if (url) QCOMPARE(url->absoluteString()->qString(), text);  // nothing trimmed, escaped or folded
    }

    void partsAndEquality() {
        const auto url = NSURL::URLWithString(QStringLiteral("http://127.0.0.1:8917/articles/%E4%BD%A0.html?x=1"));
        QCOMPARE(url->scheme()->qString(), QStringLiteral("http"));
        QCOMPARE(url->host()->qString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url->path()->qString(), QStringLiteral("/articles/你.html"));
        QCOMPARE(url->query()->qString(), QStringLiteral("x=1"));
        QVERIFY(url->isEqual(*NSURL::URLWithString(url->absoluteString())));
        QVERIFY(!NSURL::URLWithString(QStringLiteral("relative"))->scheme());
    }

    void theUrlAmongTheArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("url");
        QTest::newRow("none") << QStringList{QStringLiteral("quorvel")} << QString();
        QTest::newRow("a URL") << QStringList{QStringLiteral("quorvel"), QStringLiteral("wx1://platformId=wechat")}
                               << QStringLiteral("wx1://platformId=wechat");
        QTest::newRow("after options") << QStringList{QStringLiteral("quorvel"), QStringLiteral("-platform"),
                                                      QStringLiteral("--x"), QStringLiteral("https://a.b/")}
                                       << QStringLiteral("https://a.b/");
        QTest::newRow("a path is none") << QStringList{QStringLiteral("quorvel"), QStringLiteral("/tmp/shots")} << QString();
        QTest::newRow("a drive letter is none") << QStringList{QStringLiteral("quorvel"), QStringLiteral("C:/x")}
                                                << QString();
        QTest::newRow("the program itself is none") << QStringList{QStringLiteral("http://x/")} << QString();
    }

    void theUrlAmongTheArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, url);
        QCOMPARE(LaunchServices::urlFromArguments(arguments), url);
    }
};

QTEST_GUILESS_MAIN(TestNSURL)
#include "tst_NSURL.moc"
