// The request client against a real HTTP server on 127.0.0.1 that records what it receives.
// Expected signatures are computed here from the documented recipe with Qt's own MD5.

#include "CompressedBody.h"
#include "DataFolder.h"
#include "MyCustomDictionary.h"
#include "ProgressIndicator.h"
#include "RecordingHttpServer.h"
#include "TTRequestOperationManager.h"
#include "UIApplication.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTest>

namespace {

const QString kAppKey = QStringLiteral("27182818");
const QString kSecret = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kNetworkUnavailable = QString::fromUtf8("网络不可用");

struct Outcome {
    int successes = 0;
    int failures = 0;
    id response;
    Ref<NSError> error;
    int calls() const { return successes + failures; }
};

RequestSuccessBlock onSuccess(const std::shared_ptr<Outcome>& o) {
    return [o](const id& response) {
        ++o->successes;
        o->response = response;
    };
}
RequestFailureBlock onFailure(const std::shared_ptr<Outcome>& o) {
    return [o](const Ref<NSError>& error) {
        ++o->failures;
        o->error = error;
    };
}

QString md5Upper(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString field(const QList<QPair<QString, QString>>& fields, const QString& key) {
    for (const auto& [k, v] : fields)
        if (k == key) return v;
    return QStringLiteral("<absent>");
}

Ref<NSMutableDictionary> dict(std::initializer_list<std::pair<QString, id>> entries) {
    auto d = NSMutableDictionary::dictionary();
    for (const auto& [k, v] : entries) d->setObject(v, k);
    return d;
}

bool indicatorVisible() { return UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible(); }

}  // namespace

class TTRequestOperationManagerTest : public QObject {
    Q_OBJECT

private:
    DataFolder dataFolder_;
    std::unique_ptr<RecordingHttpServer> server_;

    std::shared_ptr<Outcome> post(const Ref<NSMutableDictionary>& parameters, const QString& path = "/api") {
        auto o = std::make_shared<Outcome>();
        TTRequestOperationManager::POST(NSStr(server_->url(path)), parameters, onSuccess(o), onFailure(o));
        return o;
    }
    // A setting for this test only; cleanup() takes it away again.
    void setSetting(const char* key, const QByteArray& value) {
        qputenv(QByteArray("QUORVEL_") + key, value);
        NSBundle::mainBundle().reload();
    }
    void fixClock(double seconds) {
        NSDate::setClockForTesting([seconds] { return seconds; });
    }

private slots:
    void initTestCase() {
        // The key and the secret are settings: these overrides must be what goes out.
        qputenv("QUORVEL_RequestAppKey", kAppKey.toUtf8());
        qputenv("QUORVEL_RequestSigningSecret", kSecret.toUtf8());
        NSBundle::mainBundle().reload();
    }
    void init() {
        server_ = std::make_unique<RecordingHttpServer>();
        ProgressIndicator::dismiss();
        UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
    }
    void cleanup() {
        server_.reset();
        NSDate::setClockForTesting({});
        qunsetenv("QUORVEL_RequestTimeoutInterval");
        qunsetenv("QUORVEL_RequestMaximumResponseSize");
        NSBundle::mainBundle().reload();
    }

    void postWithoutDictionaryCarriesNothing() {
        HttpReply reply;
        reply.body = R"([{"title":"a","urltitle":"http://x/1"},{"title":"b","urltitle":"http://x/2"}])";
        server_->setReply(reply);
        auto o = post(nullptr, "/index.php?r=article/App");
        QVERIFY(indicatorVisible());
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->successes, 1);
        const RecordedRequest r = server_->lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.query, QByteArray("r=article/App"));
        QVERIFY(r.body.isEmpty());
        QVERIFY(!r.hasHeader("Content-Type"));
        auto list = as<NSMutableArray>(o->response);
        QVERIFY(list);
        QCOMPARE(list->count(), 2u);
        QCOMPARE(MyCustomDictionary::stringForKey(as<NSDictionary>(list->objectAtIndex(1)), "title")->qString(),
                 QStringLiteral("b"));
        QVERIFY(!indicatorVisible());
    }

    void freshDictionaryIsSignedInTheDocumentedOrder() {
        fixClock(1700000000.0);
        auto parameters = NSMutableDictionary::dictionary();
        auto o = post(parameters);
        QTRY_COMPARE(o->calls(), 1);
        const QString base = kAppKey + "app_key" + kAppKey + "client" + "ios" + "sign_method" + "md5" + "timestamp" +
                             "1700000000" + "v" + "v1" + kSecret;
        const auto fields = server_->lastRequest().bodyFields();
        QCOMPARE(fields.size(), 6);
        QCOMPARE(field(fields, "client"), QStringLiteral("ios"));
        QCOMPARE(field(fields, "timestamp"), QStringLiteral("1700000000"));
        QCOMPARE(field(fields, "app_key"), kAppKey);
        QCOMPARE(field(fields, "v"), QStringLiteral("v1"));
        QCOMPARE(field(fields, "sign_method"), QStringLiteral("md5"));
        QCOMPARE(field(fields, "sign"), md5Upper(base));
        // The caller's dictionary keeps what was added; the secret never leaves.
        QCOMPARE(parameters->count(), 6u);
        QCOMPARE(MyCustomDictionary::stringForKey(parameters, "sign")->qString(), md5Upper(base));
        QVERIFY(!server_->lastRequest().body.contains(kSecret.toUtf8()));
    }

    void callerEntriesTakeTheirPlaceInTheBaseString_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expectedMiddle");  // between the API key and the secret
        QTest::newRow("between client and sign_method")
            << "page"
            << "2"
            << "app_key" + kAppKey + "clientiospage2sign_methodmd5timestamp1700000000vv1";
        QTest::newRow("before app_key") << "a"
                                        << "x"
                                        << "ax" + ("app_key" + kAppKey) +
                                               "clientiossign_methodmd5timestamp1700000000vv1";
        QTest::newRow("chinese value") << "title" << QString::fromUtf8("标题")
                                       << "app_key" + kAppKey + "clientiossign_methodmd5timestamp1700000000" +
                                              QString::fromUtf8("title标题") + "vv1";
    }
    void callerEntriesTakeTheirPlaceInTheBaseString() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expectedMiddle);
        fixClock(1700000000.2);
        auto o = post(dict({{key, NSStr(value)}}));
        QTRY_COMPARE(o->calls(), 1);
        const auto fields = server_->lastRequest().bodyFields();
        QCOMPARE(field(fields, key), value);
        QCOMPARE(field(fields, "sign"), md5Upper(kAppKey + expectedMiddle + kSecret));
    }

    void emptyAndNullValuesAreSentButNotSigned_data() {
        QTest::addColumn<id>("value");
        QTest::addColumn<QString>("sentAs");
        QTest::newRow("empty") << id(NSStr("")) << "";
        QTest::newRow("null object") << id(NSNull::null()) << "";
        QTest::newRow("null") << id(NSStr("null")) << "null";
        QTest::newRow("NULL") << id(NSStr("NULL")) << "NULL";
        QTest::newRow("(null)") << id(NSStr("(null)")) << "(null)";
        QTest::newRow("<null>") << id(NSStr("<null>")) << "<null>";
        QTest::newRow("<NULL>") << id(NSStr("<NULL>")) << "<NULL>";
    }
    void emptyAndNullValuesAreSentButNotSigned() {
        QFETCH(id, value);
        QFETCH(QString, sentAs);
        fixClock(1700000000.0);
        auto o = post(dict({{QStringLiteral("memo"), value}}));
        QTRY_COMPARE(o->calls(), 1);
        const auto fields = server_->lastRequest().bodyFields();
        QCOMPARE(field(fields, "memo"), sentAs);
        const QString base = kAppKey + "app_key" + kAppKey + "clientiossign_methodmd5timestamp1700000000vv1" + kSecret;
        QCOMPARE(field(fields, "sign"), md5Upper(base));
    }

    void commonKeysOfTheCallerAreReplaced() {
        fixClock(1700000000.0);
        auto parameters = dict({{"client", NSStr("android")},
                                {"timestamp", NSStr("1")},
                                {"app_key", NSStr("99999999")},
                                {"v", NSStr("v9")},
                                {"sign_method", NSStr("sha1")}});
        auto o = post(parameters);
        QTRY_COMPARE(o->calls(), 1);
        const auto fields = server_->lastRequest().bodyFields();
        QCOMPARE(fields.size(), 6);
        QCOMPARE(field(fields, "client"), QStringLiteral("ios"));
        QCOMPARE(field(fields, "timestamp"), QStringLiteral("1700000000"));
        QCOMPARE(field(fields, "app_key"), kAppKey);
        QCOMPARE(field(fields, "v"), QStringLiteral("v1"));
        QCOMPARE(field(fields, "sign_method"), QStringLiteral("md5"));
        const QString base = kAppKey + "app_key" + kAppKey + "clientiossign_methodmd5timestamp1700000000vv1" + kSecret;
        QCOMPARE(field(fields, "sign"), md5Upper(base));
    }

    void reusedDictionarySignsItsOldSignature() {
        auto parameters = NSMutableDictionary::dictionary();
        fixClock(1700000000.0);
        auto first = post(parameters);
        QTRY_COMPARE(first->calls(), 1);
        const QString oldSign = field(server_->lastRequest().bodyFields(), "sign");

        fixClock(1700000100.0);
        auto second = post(parameters);
        QTRY_COMPARE(second->calls(), 1);
        const auto fields = server_->lastRequest().bodyFields();
        QCOMPARE(field(fields, "timestamp"), QStringLiteral("1700000100"));
        // "sign" sorts between "client" and "sign_method".
        const QString base = kAppKey + "app_key" + kAppKey + "clientios" + "sign" + oldSign +
                             "sign_methodmd5timestamp1700000100vv1" + kSecret;
        QCOMPARE(field(fields, "sign"), md5Upper(base));
        QCOMPARE(fields.size(), 6);
    }

    void keysFollowTheLocaleNotCharacterCodes() {
        // By character codes "Banana" (0x42) would come before "apple" (0x61).
        auto d = dict({{"Banana", NSStr("2")}, {"apple", NSStr("1")}});
        QCOMPARE(TTRequestOperationManager::serializeDictionary(d)->qString(), kAppKey + "apple1Banana2" + kSecret);
        QCOMPARE(TTRequestOperationManager::serializeDictionary(nullptr)->qString(), QString());
        QCOMPARE(TTRequestOperationManager::serializeDictionary(NSDictionary::dictionary())->qString(), QString());
        auto numbers = dict({{"n", NSNum(0)}, {"t", NSNumber::numberWithBool(true)}});
        QCOMPARE(TTRequestOperationManager::serializeDictionary(numbers)->qString(), kAppKey + "n0t1" + kSecret);
    }

    void timestampRoundsToTheNearestSecond_data() {
        QTest::addColumn<double>("now");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0.6 past") << 1700000000.6 << "1700000001";
        QTest::newRow("0.4 past") << 1700000000.4 << "1700000000";
        QTest::newRow("whole") << 1700000005.0 << "1700000005";
    }
    void timestampRoundsToTheNearestSecond() {
        QFETCH(double, now);
        QFETCH(QString, expected);
        fixClock(now);
        auto o = post(NSMutableDictionary::dictionary());
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(field(server_->lastRequest().bodyFields(), "timestamp"), expected);
    }

    void getAndMultipartCarryTheSameSignedParameters() {
        fixClock(1700000000.0);
        const QString sign =
            md5Upper(kAppKey + "app_key" + kAppKey + "clientiospage3sign_methodmd5timestamp1700000000vv1" + kSecret);
        auto o = std::make_shared<Outcome>();
        TTRequestOperationManager::GET(NSStr(server_->url("/list")), dict({{"page", NSStr("3")}}), onSuccess(o),
                                       onFailure(o));
        QTRY_COMPARE(o->calls(), 1);
        RecordedRequest r = server_->lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(field(r.queryFields(), "sign"), sign);
        QCOMPARE(field(r.queryFields(), "page"), QStringLiteral("3"));

        o = std::make_shared<Outcome>();
        TTRequestOperationManager::POST(
            NSStr(server_->url("/upload")), dict({{"page", NSStr("3")}}),
            [](HttpMultipartFormData& form) {
                form.appendPartWithFileData(NSData::dataWithBytes("PNG"), NSStr("image"), NSStr("i.png"),
                                            NSStr("image/png"));
            },
            onSuccess(o), onFailure(o));
        QVERIFY(indicatorVisible());
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->successes, 1);
        r = server_->lastRequest();
        const auto parts = r.multipartParts();
        QCOMPARE(parts.size(), 8);  // page, five common entries, sign, then the image
        QCOMPARE(parts[0].name, QByteArray("page"));
        QCOMPARE(parts[6].name, QByteArray("sign"));
        QCOMPARE(QString::fromLatin1(parts[6].body), sign);
        QCOMPARE(parts[7].fileName, QByteArray("i.png"));
        QVERIFY(!indicatorVisible());
    }

    void errorStatusesTakeTheFailurePath_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }
    void errorStatusesTakeTheFailurePath() {
        QFETCH(int, status);
        HttpReply reply;
        reply.status = status;
        reply.body = R"({"error":"nope","items":[1,2]})";
        server_->setReply(reply);
        auto o = std::make_shared<Outcome>();
        TTRequestOperationManager::GET(NSStr(server_->url("/x")), dict({{"q", NSStr("1")}}), onSuccess(o),
                                       onFailure(o));
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->failures, 1);
        QVERIFY(o->error);
        QCOMPARE(describe(ProgressIndicator::currentStatus()), kNetworkUnavailable);
        QVERIFY(!indicatorVisible());
        // The error names no key: not the API key, not the signature's secret.
        QVERIFY(!describe(o->error).contains(kAppKey));
        QVERIFY(!describe(o->error->userInfo()).contains(kAppKey));
        QVERIFY(!describe(o->error).contains(kSecret));
    }

    void bodiesWithoutJSONGiveNothing_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("html") << QByteArray("text/html") << QByteArray("<html><body>hi</body></html>");
        QTest::newRow("empty") << QByteArray("application/json") << QByteArray();
        QTest::newRow("bare number") << QByteArray("application/json") << QByteArray("42");
        QTest::newRow("bare string") << QByteArray("application/json") << QByteArray("\"text\"");
    }
    void bodiesWithoutJSONGiveNothing() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        HttpReply reply;
        reply.contentType = contentType;
        reply.body = body;
        server_->setReply(reply);
        auto o = post(nullptr);
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->successes, 1);
        QVERIFY(!o->response);
        QVERIFY(!indicatorVisible());
    }

    void nullsAreCleaned() {
        HttpReply reply;
        reply.body = R"([{"title":null,"n":0,"list":[1,null,"null"],"inner":{"x":null}}])";
        server_->setReply(reply);
        auto o = post(nullptr);
        QTRY_COMPARE(o->calls(), 1);
        auto list = as<NSMutableArray>(o->response);
        QVERIFY(list);
        auto item = as<NSMutableDictionary>(list->objectAtIndex(0));
        QVERIFY(item);
        QCOMPARE(describe(item->objectForKey("title")), QString());
        QVERIFY(as<NSNumber>(item->objectForKey("n")));
        auto inner = as<NSMutableArray>(item->objectForKey("list"));
        QVERIFY(inner);
        QCOMPARE(inner->count(), 3u);
        QVERIFY(as<NSString>(inner->objectAtIndex(1)));
        QCOMPARE(describe(inner->objectAtIndex(1)), QString());
        QCOMPARE(describe(inner->objectAtIndex(2)), QStringLiteral("null"));
        auto nested = as<NSMutableDictionary>(item->objectForKey("inner"));
        QVERIFY(nested);
        QCOMPARE(describe(nested->objectForKey("x")), QString());
    }

    void silentServerFailsAfterTheTimeout() {
        // The timeout is a setting (ten seconds unless set): shortened here, it must still be
        // waited for in full before the failure path runs.
        setSetting("RequestTimeoutInterval", "0.5");
        HttpReply reply;
        reply.mode = HttpReply::Mode::Silent;
        server_->setReply(reply);
        QElapsedTimer clock;
        clock.start();
        auto o = post(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(o->calls(), 1, 30000);
        QCOMPARE(o->failures, 1);
        QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(o->error->code(), NSURLErrorTimedOut);
        QCOMPARE(describe(ProgressIndicator::currentStatus()), kNetworkUnavailable);
        QVERIFY(!indicatorVisible());
    }

    void bodiesThatCannotBeReadTakeTheFailurePath_data() {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("sizeSetting");  // empty: not set
        QTest::addColumn<NSInteger>("code");
        const QByteArray list = "[{\"title\":null,\"urltitle\":\"http://x/1\"}]";
        QByteArray corrupt = CompressedBody::of(list.repeated(50));
        corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
        QTest::newRow("gigabyte gzip bomb")
            << QByteArray("gzip") << CompressedBody::repeated(QByteArray(1, ' '), 1LL << 30) << QByteArray()
            << NSURLErrorDataLengthExceedsMaximum;
        QTest::newRow("corrupt gzip") << QByteArray("gzip") << corrupt << QByteArray()
                                      << NSURLErrorCannotDecodeContentData;
        QTest::newRow("past the size setting")
            << QByteArray() << list.repeated(50) << QByteArray("1000") << NSURLErrorDataLengthExceedsMaximum;
    }
    void bodiesThatCannotBeReadTakeTheFailurePath() {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, sizeSetting);
        QFETCH(NSInteger, code);
        if (!sizeSetting.isEmpty()) setSetting("RequestMaximumResponseSize", sizeSetting);
        HttpReply reply;
        reply.body = body;
        if (!encoding.isEmpty()) reply.headers = {{"Content-Encoding", encoding}};
        server_->setReply(reply);
        auto o = post(nullptr);
        QVERIFY(indicatorVisible());
        QTRY_COMPARE_WITH_TIMEOUT(o->calls(), 1, 60000);
        QCOMPARE(o->failures, 1);
        QCOMPARE(o->error->code(), code);
        QCOMPARE(describe(ProgressIndicator::currentStatus()), kNetworkUnavailable);
        QVERIFY(!indicatorVisible());
    }

    void aGzipAnswerIsDecodedAndCleaned() {
        HttpReply reply;
        reply.body = CompressedBody::of("[{\"title\":null,\"urltitle\":\"http://x/1\"}]");
        reply.headers = {{"Content-Encoding", "gzip"}};
        server_->setReply(reply);
        auto o = post(nullptr);
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->successes, 1);
        auto list = as<NSMutableArray>(o->response);
        QVERIFY(list);
        auto item = as<NSMutableDictionary>(list->objectAtIndex(0));
        QVERIFY(item);
        QCOMPARE(describe(item->objectForKey("title")), QString());
        QCOMPARE(describe(item->objectForKey("urltitle")), QStringLiteral("http://x/1"));
    }

    void theFirstOfTwoOverlappingRequestsTurnsTheIndicatorOff() {
        // The slow request is held unanswered until the test lets it end (the server going away),
        // so the order of the two ends does not depend on the machine's speed.
        server_->setHandler([](const RecordedRequest& r) {
            HttpReply reply;
            if (r.path == "/slow") reply.mode = HttpReply::Mode::Silent;
            return reply;
        });
        auto slow = post(nullptr, "/slow");
        QTRY_COMPARE(server_->requestCount(), 1);
        auto fast = post(nullptr, "/fast");
        QVERIFY(indicatorVisible());
        QTRY_COMPARE(fast->calls(), 1);
        QCOMPARE(slow->calls(), 0);
        QVERIFY(!indicatorVisible());  // a flag, not a count
        server_.reset();
        QTRY_COMPARE(slow->calls(), 1);
        QVERIFY(!indicatorVisible());
    }

    void withoutASuccessBlockTheIndicatorStillGoesOff() {
        TTRequestOperationManager::POST(NSStr(server_->url("/a")), nullptr, nullptr, nullptr);
        QVERIFY(indicatorVisible());
        QTRY_COMPARE(server_->requestCount(), 1);
        QTRY_VERIFY(!indicatorVisible());
    }

    void aHundredMegabyteBodyNeitherCrashesNorHangs() {
        HttpReply reply;
        reply.body = "0123456789abcdef";
        reply.repeatedSize = 100LL * 1024 * 1024;
        server_->setReply(reply);
        auto o = post(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(o->calls(), 1, 60000);
        QCOMPARE(o->successes, 1);
        QVERIFY(!o->response);  // no JSON
        QVERIFY(!indicatorVisible());
    }

    void aResetInTheMiddleOfTheBodyFails() {
        HttpReply reply;
        reply.mode = HttpReply::Mode::ResetMidBody;
        reply.body = "[1,2,3,";
        reply.repeatedSize = 8 << 20;
        server_->setReply(reply);
        auto o = post(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(o->calls(), 1, 20000);
        QCOMPARE(o->failures, 1);
        QCOMPARE(describe(ProgressIndicator::currentStatus()), kNetworkUnavailable);
        QVERIFY(!indicatorVisible());
    }

    void multipartFailureShowsTheErrorToo() {
        HttpReply reply;
        reply.status = 500;
        server_->setReply(reply);
        auto o = std::make_shared<Outcome>();
        TTRequestOperationManager::POST(NSStr(server_->url("/upload")), nullptr, nullptr, onSuccess(o), onFailure(o));
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->failures, 1);
        QCOMPARE(describe(ProgressIndicator::currentStatus()), kNetworkUnavailable);
        QVERIFY(!indicatorVisible());
    }

    void defaultManagerIsOneInstance() {
        QVERIFY(TTRequestOperationManager::defaultManager());
        QCOMPARE(TTRequestOperationManager::defaultManager(), TTRequestOperationManager::defaultManager());
    }
};

QTEST_MAIN(TTRequestOperationManagerTest)
#include "tst_TTRequestOperationManager.moc"
