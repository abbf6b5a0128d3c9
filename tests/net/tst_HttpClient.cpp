// HttpClient against a real HTTP server on 127.0.0.1 that records what arrives.

#include "CompressedBody.h"
#include "DataFolder.h"
#include "HttpClient.h"
#include "NSArray.h"
#include "NSNull.h"
#include "NSNumber.h"
#include "NSRunLoop.h"
#include "RecordingHttpServer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QUrl>

namespace {

// What one request ended with; filled by the handlers, checked after the event loop ran.
struct Outcome {
    int successes = 0;
    int failures = 0;
    id response;
    Ref<NSError> error;
    bool onMainThread = true;
    int calls() const { return successes + failures; }
};

HttpClient::SuccessBlock recordSuccess(const std::shared_ptr<Outcome>& o) {
    return [o](const id& response) {
        ++o->successes;
        o->response = response;
        o->onMainThread = o->onMainThread && isMainThread();
    };
}
HttpClient::FailureBlock recordFailure(const std::shared_ptr<Outcome>& o) {
    return [o](const Ref<NSError>& error) {
        ++o->failures;
        o->error = error;
        o->onMainThread = o->onMainThread && isMainThread();
    };
}

Ref<HttpClient> rawClient(NSTimeInterval timeout = 10) {
    auto client = HttpClient::manager();
    client->setResponseSerialization(HttpResponseSerialization::RawData);
    client->setTimeoutInterval(timeout);
    return client;
}

Ref<NSMutableDictionary> dict(std::initializer_list<std::pair<QString, id>> entries) {
    auto d = NSMutableDictionary::dictionary();
    for (const auto& [k, v] : entries) d->setObject(v, k);
    return d;
}

QByteArray bytesOf(const id& response) {
    auto data = as<NSData>(response);
    return data ? data->bytes() : QByteArray("<not data>");
}

// A small article list, about a kilobyte.
QByteArray articleList() {
    return QByteArray("[{\"title\":\"微信\",\"urltitle\":\"http://127.0.0.1/a/1.html\"}]").repeated(20);
}

QByteArray gzipped(const QByteArray& text) { return CompressedBody::of(text); }

// A gigabyte of zeros as gzip, made once.
const QByteArray& gigabyteBomb() {
    static const QByteArray bomb = CompressedBody::repeated(QByteArray(1, '\0'), 1LL << 30);
    return bomb;
}

}  // namespace

class HttpClientTest : public QObject {
    Q_OBJECT

private:
    DataFolder dataFolder_;
    std::unique_ptr<RecordingHttpServer> server_;

    std::shared_ptr<Outcome> post(const Ref<NSDictionary>& parameters, const Ref<HttpClient>& client = rawClient()) {
        auto o = std::make_shared<Outcome>();
        client->POST(NSStr(server_->url("/form")), parameters, recordSuccess(o), recordFailure(o));
        return o;
    }

private slots:
    void init() {
        server_ = std::make_unique<RecordingHttpServer>();
        QVERIFY(server_->port() != 0);
    }
    void cleanup() { server_.reset(); }

    void formFieldsArriveIntact_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "name"
                               << "value";
        QTest::newRow("space and plus") << "a b+c"
                                        << "1 + 1 = 2";
        QTest::newRow("separators") << "k&=?#"
                                    << "v&w=x?y#z";
        QTest::newRow("percent") << "100%"
                                 << "%41%zz%";
        QTest::newRow("chinese") << QString::fromUtf8("标题") << QString::fromUtf8("网络不可用");
        QTest::newRow("emoji") << "e" << QString::fromUtf8("\xF0\x9F\x98\x80 ok");
        QTest::newRow("line ends and tab") << "multi\nline"
                                           << "a\r\nb\tc";
        QTest::newRow("empty value") << "empty"
                                     << "";
        QTest::newRow("brackets and slash") << "a[b]"
                                            << "/path/?q=[1]";
    }
    void formFieldsArriveIntact() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // The same pair through a POST body and a GET query.
        auto o = post(dict({{key, NSStr(value)}, {QStringLiteral("after"), NSStr(QStringLiteral("x"))}}));
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->successes, 1);
        RecordedRequest r = server_->lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QVERIFY(r.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        QVERIFY(!r.body.contains(' '));
        const QList<QPair<QString, QString>> expected{{key, value}, {QStringLiteral("after"), QStringLiteral("x")}};
        QCOMPARE(r.bodyFields(), expected);

        auto g = std::make_shared<Outcome>();
        rawClient()->GET(NSStr(server_->url("/list")),
                         dict({{key, NSStr(value)}, {QStringLiteral("after"), NSStr("x")}}), recordSuccess(g),
                         recordFailure(g));
        QTRY_COMPARE(g->calls(), 1);
        r = server_->lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, QByteArray("/list"));
        QCOMPARE(r.queryFields(), expected);
        QVERIFY(r.body.isEmpty());
    }

    void formBytesAreQtsPercentEncoding() {
        // Every ASCII character, both ends of each UTF-8 length, a pair of surrogates, a lone
        // one and a zero: the body and the query carry exactly what QUrl::toPercentEncoding
        // makes of each text, which is also what went out before the encoding was ours.
        QString ascii;
        for (char16_t c = 0; c < 0x80; ++c) ascii += QChar(c);
        const QList<QString> texts{
            ascii, QString(QChar(0x80)) + QChar(0x7FF) + QChar(0x800) + QChar(0xFFFD) + QChar(0xFFFF),
            QString::fromUtf8("标题 网络不可用 \xF0\x9F\x98\x80"), QString(QChar(0xD800)) + u'x' + QChar(0xDC00)};
        for (const QString& text : texts) {
            const auto parameters = dict({{text, NSStr(text)}, {QStringLiteral("k"), NSStr(text + text)}});
            const QByteArray expected = QUrl::toPercentEncoding(text) + '=' + QUrl::toPercentEncoding(text) +
                                        "&k=" + QUrl::toPercentEncoding(text + text);
            QCOMPARE(HttpClient::queryStringFromParameters(parameters), expected);
            auto o = post(parameters);
            QTRY_COMPARE(o->calls(), 1);
            QCOMPARE(server_->lastRequest().body, expected);
            auto g = std::make_shared<Outcome>();
            rawClient()->GET(NSStr(server_->url("/list")), parameters, recordSuccess(g), recordFailure(g));
            QTRY_COMPARE(g->calls(), 1);
            QCOMPARE(server_->lastRequest().query, expected);
        }
    }

    // Long texts are encoded piece by piece: a surrogate pair or a lone surrogate where a piece
    // ends, and texts whose escaped form is many times their length, come out whole.
    void longFormTextsAreQtsPercentEncoding_data() {
        QTest::addColumn<QString>("text");
        const QString run(4095, u'a');
        QTest::newRow("pair across a piece's end") << run + QString::fromUtf8("\xF0\x9F\x98\x80") + u'b';
        QTest::newRow("lone high surrogate at a piece's end") << run + QChar(0xD800) + u'x';
        QTest::newRow("lone low surrogate after a piece") << run + u'a' + QChar(0xDC00);
        QTest::newRow("chinese, nine bytes a unit") << QString(9000, QChar(0x6807));
        QTest::newRow("spaces, three bytes a unit") << QString(20000, u' ');
    }
    void longFormTextsAreQtsPercentEncoding() {
        QFETCH(QString, text);
        const auto parameters = dict({{QStringLiteral("k"), NSStr(text)}, {text, NSStr(QStringLiteral("v"))}});
        const QByteArray expected = "k=" + QUrl::toPercentEncoding(text) + '&' + QUrl::toPercentEncoding(text) + "=v";
        QCOMPARE(HttpClient::queryStringFromParameters(parameters), expected);
        auto o = post(parameters);
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(server_->lastRequest().body, expected);
    }

    void valuesOfOtherKindsAreSentAsText() {
        auto nested = dict({{QStringLiteral("inner"), NSNum(1)}});
        auto list = NSArray::arrayWithObjects({NSStr("a"), NSStr("b")});
        auto o = post(dict({{QStringLiteral("n"), NSNum(42)},
                            {QStringLiteral("yes"), NSNumber::numberWithBool(true)},
                            {QStringLiteral("null"), NSNull::null()},
                            {QStringLiteral("d"), nested},
                            {QStringLiteral("l"), list}}));
        QTRY_COMPARE(o->calls(), 1);
        const QList<QPair<QString, QString>> expected{{"n", "42"},       {"yes", "1"}, {"null", ""},
                                                      {"d[inner]", "1"}, {"l[]", "a"}, {"l[]", "b"}};
        QCOMPARE(server_->lastRequest().bodyFields(), expected);
    }

    void getAppendsToAnExistingQuery() {
        auto o = std::make_shared<Outcome>();
        rawClient()->GET(NSStr(server_->url("/index.php?r=article/App")), dict({{"k", NSStr("v")}}), recordSuccess(o),
                         recordFailure(o));
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(server_->lastRequest().query, QByteArray("r=article/App&k=v"));
    }

    void postWithoutParametersHasNoBodyAndNoContentType() {
        auto o = post(nullptr);
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->successes, 1);
        const RecordedRequest r = server_->lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QVERIFY(r.body.isEmpty());
        QVERIFY(!r.hasHeader("Content-Type"));
        QVERIFY(r.header("Content-Length").toInt() == 0);
        QVERIFY(!r.hasQuery);
    }

    void multipartHasOnePartPerParameterThenTheBlocksParts() {
        auto o = std::make_shared<Outcome>();
        rawClient()->POST(
            NSStr(server_->url("/upload")),
            dict({{QStringLiteral("title"), NSStr(QString::fromUtf8("标题"))},
                  {QStringLiteral("say \"hi\"\r\nX-Evil: 1"), NSStr("v")},
                  {QStringLiteral("n"), NSNum(7)}}),
            [](HttpMultipartFormData& form) {
                form.appendPartWithFileData(NSData::dataWithBytes(QByteArray("\x00\x01png", 5)), NSStr("image"),
                                            NSStr("a.png"), NSStr("image/png"));
                form.appendPartWithFormData(NSData::dataWithBytes("raw"), NSStr("extra"));
            },
            recordSuccess(o), recordFailure(o));
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->successes, 1);
        const RecordedRequest r = server_->lastRequest();
        QVERIFY(r.header("Content-Type").startsWith("multipart/form-data"));
        const auto parts = r.multipartParts();
        QCOMPARE(parts.size(), 5);
        QCOMPARE(parts[0].name, QByteArray("title"));
        QCOMPARE(QString::fromUtf8(parts[0].body), QString::fromUtf8("标题"));
        // A name cannot end its quotes or its header line.
        QCOMPARE(parts[1].name, QByteArray("say %22hi%22%0D%0AX-Evil: 1"));
        QCOMPARE(parts[1].headers.size(), 1);
        QCOMPARE(parts[2].body, QByteArray("7"));
        QCOMPARE(parts[3].name, QByteArray("image"));
        QCOMPARE(parts[3].fileName, QByteArray("a.png"));
        QCOMPARE(parts[3].body, QByteArray("\x00\x01png", 5));
        QCOMPARE(parts[4].name, QByteArray("extra"));
        QCOMPARE(parts[4].body, QByteArray("raw"));
    }

    void multipartHeaderWithLineBreakFailsWithoutSending() {
        auto o = std::make_shared<Outcome>();
        rawClient()->POST(
            NSStr(server_->url("/upload")), nullptr,
            [](HttpMultipartFormData& form) {
                form.appendPartWithHeaders(dict({{QStringLiteral("X-A"), NSStr("1\r\nX-B: 2")}}),
                                           NSData::dataWithBytes("b"));
            },
            recordSuccess(o), recordFailure(o));
        QCOMPARE(o->calls(), 0);  // never inside the call
        QTRY_COMPARE(o->failures, 1);
        QVERIFY(o->error);
        QTest::qWait(100);
        QCOMPARE(server_->requestCount(), 0);
    }

    void statusDecidesSuccess_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("201") << 201 << true;
        QTest::newRow("204") << 204 << true;
        QTest::newRow("299") << 299 << true;
        QTest::newRow("300") << 300 << false;
        QTest::newRow("400") << 400 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("418") << 418 << false;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("503") << 503 << false;
    }
    void statusDecidesSuccess() {
        QFETCH(int, status);
        QFETCH(bool, succeeds);
        HttpReply reply;
        reply.status = status;
        reply.body = status == 204 ? QByteArray() : QByteArray("{\"a\":1}");
        server_->setReply(reply);
        auto o = std::make_shared<Outcome>();
        rawClient()->GET(NSStr(server_->url("/s")), dict({{"app_key", NSStr("KEYVALUE")}}), recordSuccess(o),
                         recordFailure(o));
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->successes == 1, succeeds);
        if (succeeds) {
            QCOMPARE(bytesOf(o->response), reply.body);
        } else {
            QCOMPARE(o->error->domain(), NSURLErrorDomain);
            QCOMPARE(o->error->code(), NSURLErrorBadServerResponse);
            auto code = as<NSNumber>(o->error->userInfo()->objectForKey(HttpClientStatusCodeKey));
            QVERIFY(code);
            QCOMPARE(code->intValue(), status);
            QVERIFY(o->error->localizedDescription().contains(QString::number(status)));
            // Parameters (which may be keys) stay out of the error.
            QVERIFY(!describe(o->error).contains(QStringLiteral("KEYVALUE")));
            QVERIFY(!describe(o->error->userInfo()).contains(QStringLiteral("KEYVALUE")));
        }
        QVERIFY(o->onMainThread);
    }

    void rawDataIsDeliveredAsItArrived() {
        HttpReply reply;
        reply.contentType = "text/html";
        reply.body = QByteArray("<html>\x00\xff\xfe</html>", 16);
        server_->setReply(reply);
        auto o = post(nullptr);
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(bytesOf(o->response), reply.body);
    }

    void jsonHandlingDecodesOrFails() {
        auto client = HttpClient::manager();
        QCOMPARE(client->responseSerialization(), HttpResponseSerialization::JSON);
        HttpReply reply;
        reply.body = "[{\"title\":\"t\"}]";
        server_->setReply(reply);
        auto o = post(nullptr, client);
        QTRY_COMPARE(o->calls(), 1);
        auto array = as<NSArray>(o->response);
        QVERIFY(array);
        QCOMPARE(array->count(), 1u);

        reply.body = "";
        server_->setReply(reply);
        o = post(nullptr, client);
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->successes, 1);
        QVERIFY(!o->response);

        reply.body = "<html>no</html>";
        server_->setReply(reply);
        o = post(nullptr, client);
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->failures, 1);
        QCOMPARE(o->error->code(), NSInteger(3840));
    }

    void handlersRunLaterExactlyOnceOnTheMainThread() {
        auto o = post(dict({{"a", NSStr("b")}}));
        QCOMPARE(o->calls(), 0);
        QTRY_COMPARE(o->calls(), 1);
        QTest::qWait(50);
        QCOMPARE(o->calls(), 1);
        QVERIFY(o->onMainThread);
        // Absent handlers are simply not called.
        rawClient()->POST(NSStr(server_->url("/form")), nullptr, nullptr, nullptr);
        QTRY_COMPARE(server_->requestCount(), 2);
    }

    void clientsShareOneConnectionPool() {
        for (int i = 0; i < 3; ++i) {
            auto o = post(nullptr);  // a fresh client each time
            QTRY_COMPARE(o->calls(), 1);
        }
        QCOMPARE(server_->requestCount(), 3);
        QCOMPARE(server_->connectionCount(), 1);
    }

    void unusableAddressesFailLater_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<NSInteger>("code");
        QTest::newRow("empty") << QString() << NSURLErrorBadURL;
        QTest::newRow("no scheme") << "just words" << NSURLErrorBadURL;
        QTest::newRow("ftp") << "ftp://127.0.0.1/x" << NSURLErrorUnsupportedURL;
    }
    void unusableAddressesFailLater() {
        QFETCH(QString, address);
        QFETCH(NSInteger, code);
        auto o = std::make_shared<Outcome>();
        rawClient()->POST(address.isNull() ? nullptr : NSStr(address), nullptr, recordSuccess(o), recordFailure(o));
        QCOMPARE(o->calls(), 0);
        QTRY_COMPARE(o->failures, 1);
        QCOMPARE(o->error->code(), code);
    }

    void refusedConnectionFails() {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        auto o = std::make_shared<Outcome>();
        rawClient()->POST(NSStr(QStringLiteral("http://127.0.0.1:%1/").arg(port)), nullptr, recordSuccess(o),
                          recordFailure(o));
        QTRY_COMPARE(o->failures, 1);
        QCOMPARE(o->error->code(), NSURLErrorCannotConnectToHost);
    }

    void resetInTheMiddleOfTheBodyFails() {
        HttpReply reply;
        reply.mode = HttpReply::Mode::ResetMidBody;
        reply.body = "0123456789";
        reply.repeatedSize = 4 << 20;
        server_->setReply(reply);
        auto o = post(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(o->calls(), 1, 10000);
        QCOMPARE(o->failures, 1);
        QCOMPARE(o->error->code(), NSURLErrorNetworkConnectionLost);
    }

    void silentServerTimesOut() {
        HttpReply reply;
        reply.mode = HttpReply::Mode::Silent;
        server_->setReply(reply);
        QElapsedTimer clock;
        clock.start();
        auto o = post(nullptr, rawClient(0.3));
        QTRY_COMPARE_WITH_TIMEOUT(o->calls(), 1, 5000);
        QCOMPARE(o->failures, 1);
        QCOMPARE(o->error->code(), NSURLErrorTimedOut);
        QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    }

    void timeoutIsIdleTimeNotTotalTime_data() {
        QTest::addColumn<int>("pieceBytes");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("slow trickle") << 1 << 10 << 100;
        QTest::newRow("fast steady flow") << 64 * 1024 << 100 << 10;
    }
    void timeoutIsIdleTimeNotTotalTime() {
        QFETCH(int, pieceBytes);
        QFETCH(int, pieces);
        QFETCH(int, intervalMs);
        // The whole body takes three times the timeout or more, but no pause comes near it.
        HttpReply reply;
        reply.body = "0123456789abcdef";
        reply.repeatedSize = qint64(pieceBytes) * pieces;
        reply.trickleIntervalMs = intervalMs;
        reply.trickleBytes = pieceBytes;
        server_->setReply(reply);
        QElapsedTimer clock;
        clock.start();
        auto o = post(nullptr, rawClient(0.3));
        QTRY_COMPARE_WITH_TIMEOUT(o->calls(), 1, 30000);
        QCOMPARE(o->successes, 1);
        QCOMPARE(bytesOf(o->response).size(), reply.repeatedSize);
        QVERIFY(clock.elapsed() >= qint64(pieces - 1) * intervalMs);
    }

    void aBusyMainThreadIsNotIdleness() {
        // The body arrives while the main thread is busy for longer than the timeout: when it
        // comes back, the overdue timer must see what came meanwhile instead of calling it idle.
        HttpReply reply;
        reply.body = "0123456789abcdef";
        reply.repeatedSize = 32 * 1024;
        reply.trickleIntervalMs = 20;
        reply.trickleBytes = 1024;
        server_->setReply(reply);
        auto o = post(nullptr, rawClient(0.2));
        QTRY_COMPARE(server_->requestCount(), 1);
        QThread::msleep(800);
        QTRY_COMPARE_WITH_TIMEOUT(o->calls(), 1, 30000);
        QCOMPARE(o->successes, 1);
        QCOMPARE(bytesOf(o->response).size(), reply.repeatedSize);
    }

    void bodiesThatCannotBeHadFail_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sendsLength");
        QTest::addColumn<qint64>("limit");  // 0: the client's default
        QTest::addColumn<NSInteger>("code");
        const QByteArray text = articleList();
        const QByteArray gz = gzipped(text);
        QByteArray flipped = gz;
        flipped[gz.size() / 2] = static_cast<char>(flipped[gz.size() / 2] ^ 0x55);
        const QByteArray bomb = gigabyteBomb();
        const QByteArray zeros(1, '\0');
        const qint64 mib = 1 << 20;
        QTest::newRow("gigabyte gzip bomb")
            << 200 << QByteArray("gzip") << bomb << true << qint64(0) << NSURLErrorDataLengthExceedsMaximum;
        QTest::newRow("deflate bomb") << 200 << QByteArray("deflate")
                                      << CompressedBody::repeated(zeros, 64 * mib, CompressedBody::Format::Deflate)
                                      << true << mib << NSURLErrorDataLengthExceedsMaximum;
        QTest::newRow("bomb without a length") << 200 << QByteArray("gzip") << CompressedBody::repeated(zeros, 64 * mib)
                                               << false << mib << NSURLErrorDataLengthExceedsMaximum;
        QTest::newRow("plain body past the limit")
            << 200 << QByteArray() << QByteArray(mib + 1, 'x') << true << mib << NSURLErrorDataLengthExceedsMaximum;
        QTest::newRow("plain body past the limit, no length")
            << 200 << QByteArray() << QByteArray(mib + 1, 'x') << false << mib << NSURLErrorDataLengthExceedsMaximum;
        QTest::newRow("corrupt gzip") << 200 << QByteArray("gzip") << flipped << true << qint64(0)
                                      << NSURLErrorCannotDecodeContentData;
        QTest::newRow("gzip without its trailer") << 200 << QByteArray("gzip") << gz.left(gz.size() - 8) << true
                                                  << qint64(0) << NSURLErrorCannotDecodeContentData;
        QTest::newRow("gzip cut in half") << 200 << QByteArray("gzip") << gz.left(gz.size() / 2) << false << qint64(0)
                                          << NSURLErrorCannotDecodeContentData;
        QTest::newRow("not gzip at all") << 200 << QByteArray("gzip") << text << true << qint64(0)
                                         << NSURLErrorCannotDecodeContentData;
        QTest::newRow("garbage after the gzip")
            << 200 << QByteArray("gzip") << gz + "garbage" << true << qint64(0) << NSURLErrorCannotDecodeContentData;
        QTest::newRow("an encoding never asked for")
            << 200 << QByteArray("br") << text << true << qint64(0) << NSURLErrorCannotDecodeContentData;
        // A failed status is decided by the status; its body is not even decoded.
        QTest::newRow("500 with a bomb") << 500 << QByteArray("gzip") << bomb << true << qint64(0)
                                         << NSURLErrorBadServerResponse;
    }
    void bodiesThatCannotBeHadFail() {
        QFETCH(int, status);
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(bool, sendsLength);
        QFETCH(qint64, limit);
        QFETCH(NSInteger, code);
        HttpReply reply;
        reply.status = status;
        reply.body = body;
        reply.sendsLength = sendsLength;
        if (!encoding.isEmpty()) reply.headers = {{"Content-Encoding", encoding}};
        server_->setReply(reply);
        for (auto serialization : {HttpResponseSerialization::RawData, HttpResponseSerialization::JSON}) {
            auto client = rawClient();
            client->setResponseSerialization(serialization);
            if (limit > 0) client->setMaximumResponseSize(limit);
            auto o = post(nullptr, client);
            QTRY_COMPARE_WITH_TIMEOUT(o->calls(), 1, 60000);
            QCOMPARE(o->failures, 1);
            QCOMPARE(o->error->domain(), NSURLErrorDomain);
            QCOMPARE(o->error->code(), code);
            QVERIFY(o->onMainThread);
        }
    }

    void decodedBodiesArriveWhole_data() {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sendsLength");
        QTest::addColumn<qint64>("limit");  // 0: the client's default
        QTest::addColumn<QByteArray>("expected");
        const QByteArray text = articleList();
        const QByteArray gz = gzipped(text);
        const qint64 size = text.size();
        QTest::newRow("gzip") << QByteArray("gzip") << gz << true << qint64(0) << text;
        QTest::newRow("x-gzip, capitals") << QByteArray("X-GZip") << gz << true << qint64(0) << text;
        QTest::newRow("deflate") << QByteArray("deflate") << CompressedBody::of(text, CompressedBody::Format::Deflate)
                                 << true << qint64(0) << text;
        QTest::newRow("two gzip members")
            << QByteArray("gzip") << gz + gzipped("tail") << true << qint64(0) << text + "tail";
        QTest::newRow("identity") << QByteArray("identity") << text << true << qint64(0) << text;
        QTest::newRow("empty gzip body") << QByteArray("gzip") << QByteArray() << true << qint64(0) << QByteArray();
        QTest::newRow("plain, exactly the limit") << QByteArray() << text << true << size << text;
        QTest::newRow("plain, exactly the limit, no length") << QByteArray() << text << false << size << text;
        QTest::newRow("gzip, exactly the limit") << QByteArray("gzip") << gz << true << size << text;
        const QByteArray large = text.repeated(2000);
        QTest::newRow("two megabytes of gzip, no length")
            << QByteArray("gzip") << gzipped(large) << false << qint64(0) << large;
    }
    void decodedBodiesArriveWhole() {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(bool, sendsLength);
        QFETCH(qint64, limit);
        QFETCH(QByteArray, expected);
        HttpReply reply;
        reply.body = body;
        reply.sendsLength = sendsLength;
        if (!encoding.isEmpty()) reply.headers = {{"Content-Encoding", encoding}};
        server_->setReply(reply);
        auto client = rawClient();
        if (limit > 0) client->setMaximumResponseSize(limit);
        auto o = post(nullptr, client);
        QTRY_COMPARE_WITH_TIMEOUT(o->calls(), 1, 30000);
        QCOMPARE(o->successes, 1);
        QCOMPARE(bytesOf(o->response), expected);
        QCOMPARE(server_->lastRequest().header("Accept-Encoding"), QByteArray("gzip, deflate"));
    }
};

QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_HttpClient.moc"
