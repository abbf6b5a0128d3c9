// HttpClient's own HTTP/1.1 connections against a scripted server on 127.0.0.1 that answers each
// request with exactly the bytes a test gives (well-formed or not) and may close a connection at
// any point: framing, redirects, connection reuse and the retry after a server closed a kept-alive
// connection. The proxy case runs through a recording server standing in for a proxy.

#include "CompressedBody.h"
#include "HttpClient.h"
#include "HttpResponseParser.h"
#include "RecordingHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Records which handler ran and what it received. calls() lets a test wait until exactly one
// handler has run.
struct Outcome {
    int successes = 0;
    int failures = 0;
    QByteArray body;
    NSInteger code = 0;
    int calls() const { return successes + failures; }
};

// Returns a shared Outcome that both handlers capture. They run after send returns, from the event
// loop that the QTRY macros spin.
std::shared_ptr<Outcome> send(const QByteArray& method, const QString& url, const Ref<NSDictionary>& parameters) {
    auto o = std::make_shared<Outcome>();
    auto client = HttpClient::manager();
    // RawData makes the success handler receive the body bytes as NSData, unparsed.
    client->setResponseSerialization(HttpResponseSerialization::RawData);
    client->setTimeoutInterval(10);
    auto success = [o](const id& response) {
        ++o->successes;
        // A response that is not NSData leaves body empty.
        if (auto data = as<NSData>(response)) o->body = data->bytes();
    };
    auto failure = [o](const Ref<NSError>& error) {
        ++o->failures;
        o->code = error->code();
    };
    // Any method other than GET is sent as a POST.
    if (method == "GET") {
        client->GET(NSStr(url), parameters, success, failure);
    } else {
        client->POST(NSStr(url), parameters, success, failure);
    }
    return o;
}

// A single form parameter. The server later sees it as the body "k=v".
Ref<NSDictionary> form() {
    auto d = NSMutableDictionary::dictionary();
    d->setObject(NSStr("v"), QStringLiteral("k"));
    return d;
}

// Builds a 200 answer whose Content-Length matches the body, so the connection can carry a next
// request.
QByteArray okAnswer(const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A server on the test's own thread: every request (head and Content-Length body) is recorded and
// answered by the script with raw bytes; it may then close the connection, or close it instead of
// answering.
class ScriptedServer : public QObject {
public:
    // One parsed request as the server saw it. connection and onConnection let scripts and checks
    // tell apart fresh connections from reused ones.
    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray head;
        QByteArray body;
        int connection = 0;    // 0, 1, ... in the order they were accepted
        int onConnection = 0;  // 0 for the first request on its connection
    };
    // bytes are written as they are. When close is set, the connection is closed after them, or in
    // place of an answer if bytes is empty.
    struct Answer {
        QByteArray bytes;  // empty: no answer
        bool close = false;
    };
    using Script = std::function<Answer(const Request&)>;

    explicit ScriptedServer(Script script) : script_(std::move(script)) {
        // Port 0 lets the system pick a free port, which url() reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one signal may announce several.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Parenting the socket to the server ties its lifetime to the server's.
                socket->setParent(this);
                const int index = connections_++;
                // The served count and the read buffer belong to this one connection. They are
                // shared pointers so they persist across readyRead calls.
                auto served = std::make_shared<int>(0);
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index, served, buffer] {
                    *buffer += socket->readAll();
                    // Serves every complete request already buffered, since the client may send
                    // several back to back. The loop stops once the socket has left
                    // ConnectedState, for instance after a close.
                    while (socket->state() == QAbstractSocket::ConnectedState) {
                        // Without a blank line the head is still incomplete, so the server returns
                        // and waits for more bytes.
                        const qsizetype end = buffer->indexOf("\r\n\r\n");
                        if (end < 0) return;
                        Request r;
                        r.head = buffer->left(end);
                        // The request line is the first line, trimmed of its CR and split on
                        // spaces into method and target.
                        const QList<QByteArray> words = r.head.split('\n').value(0).trimmed().split(' ');
                        r.method = words.value(0);
                        r.target = words.value(1);
                        // 15 is the length of "content-length:". Only its first occurrence is
                        // read, and a missing field means a body length of 0.
                        const qsizetype at = r.head.toLower().indexOf("content-length:");
                        const qsizetype length =
                            at < 0 ? 0 : r.head.mid(at + 15).split('\r').value(0).trimmed().toLongLong();
                        // Waits until the whole body is buffered. For example, end = 40 and length
                        // 3 need 40 + 4 + 3 = 47 bytes.
                        if (buffer->size() < end + 4 + length) return;
                        r.body = buffer->mid(end + 4, length);
                        // Drops the served request from the buffer and keeps any bytes of the next
                        // one.
                        buffer->remove(0, end + 4 + length);
                        r.connection = index;
                        r.onConnection = (*served)++;
                        requests_.append(r);
                        const Answer answer = script_(r);
                        if (!answer.bytes.isEmpty()) socket->write(answer.bytes);
                        if (answer.close) socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    // Uses the port chosen at listen time.
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    const QList<Request>& requests() const { return requests_; }
    int connections() const { return connections_; }

private:
    QTcpServer server_;
    Script script_;
    QList<Request> requests_;
    int connections_ = 0;
};

}  // namespace

class HttpSocketTransferTest : public QObject {
    Q_OBJECT

private slots:
    // A row lists either the expected body or the expected failure code, never both.
    void answersAsServersSendThem_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("close");       // the server closes the connection after its answer
        QTest::addColumn<QByteArray>("body");  // what the success handler gets
        QTest::addColumn<NSInteger>("code");   // or the failure's code (0: success)
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        // The row labels these bytes gzip and expects the decoded text in the success handler.
        const QByteArray gz = CompressedBody::of("hello, compressed");
        QTest::newRow("length") << okAnswer("hello") << false << QByteArray("hello") << NSInteger(0);
        QTest::newRow("chunked") << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"
                                 << false << QByteArray("hello world") << NSInteger(0);
        // Chunk sizes are hex, so the size is written with base 16.
        QTest::newRow("chunked gzip") << ok + "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                             QByteArray::number(gz.size(), 16) + "\r\n" + gz + "\r\n0\r\n\r\n"
                                      << false << QByteArray("hello, compressed") << NSInteger(0);
        // No framing fields: the close ends the body.
        QTest::newRow("to the end of the connection")
            << ok + "\r\nuntil the end" << true << QByteArray("until the end") << NSInteger(0);
        QTest::newRow("after 100 Continue")
            << "HTTP/1.1 100 Continue\r\n\r\n" + okAnswer("real") << false << QByteArray("real") << NSInteger(0);
        // "XX" stands where the CRLF ending the 2-byte chunk belongs.
        QTest::newRow("bad chunk terminator") << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhiXX0\r\n\r\n"
                                              << false << QByteArray() << NSURLErrorBadServerResponse;
        // Seventeen hex digits exceed 64 bits.
        QTest::newRow("chunk size overflow") << ok + "Transfer-Encoding: chunked\r\n\r\nfffffffffffffffff\r\n"
                                             << false << QByteArray() << NSURLErrorBadServerResponse;
        QTest::newRow("lengths that disagree") << ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab" << false
                                               << QByteArray() << NSURLErrorBadServerResponse;
        // "X-Long: " plus kMaxLineLength bytes is longer than the limit, and no line end is sent.
        // The connection stays open, so only the length can end the request.
        QTest::newRow("over-long header line") << ok + "X-Long: " + QByteArray(HttpResponseParser::kMaxLineLength, 'a')
                                               << false << QByteArray() << NSURLErrorBadServerResponse;
        QTest::newRow("not HTTP at all") << QByteArray("SSH-2.0-OpenSSH\r\n") << false << QByteArray()
                                         << NSURLErrorBadServerResponse;
        // A body cut short counts as a lost connection, not a bad answer, and nothing reaches the
        // success handler.
        QTest::newRow("body cut short") << ok + "Content-Length: 10\r\n\r\nhello" << true << QByteArray()
                                        << NSURLErrorNetworkConnectionLost;
        // The server closes without writing anything.
        QTest::newRow("no answer, connection closed")
            << QByteArray() << true << QByteArray() << NSURLErrorNetworkConnectionLost;
    }
    void answersAsServersSendThem() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, close);
        QFETCH(QByteArray, body);
        QFETCH(NSInteger, code);
        // The script copies the row's bytes into every answer, so every request on the server gets
        // this row's answer.
        ScriptedServer server([&](const ScriptedServer::Request&) { return ScriptedServer::Answer{answer, close}; });
        auto o = send("GET", server.url("/a"), nullptr);
        // QTRY_COMPARE spins the event loop, which lets both the server and the client run on this
        // thread.
        QTRY_COMPARE(o->calls(), 1);
        if (code == 0) {
            QCOMPARE(o->successes, 1);
            QCOMPARE(o->body, body);
        } else {
            QCOMPARE(o->failures, 1);
            QCOMPARE(o->code, code);
        }
        // A request on a new connection is never sent twice.
        QCOMPARE(server.requests().size(), 1);
        const QByteArray head = server.requests().value(0).head;
        QVERIFY(head.startsWith("GET /a HTTP/1.1\r\n"));
        QVERIFY(head.contains("\r\nHost: 127.0.0.1:"));
        // The client advertises the codings that the gzip row relies on.
        QVERIFY(head.contains("\r\nAccept-Encoding: gzip, deflate"));
    }

    void hostNamesAreLookedUp() {
        // localhost may name ::1 before 127.0.0.1, where only the latter listens: the next
        // address is tried.
        ScriptedServer server([](const ScriptedServer::Request&) { return ScriptedServer::Answer{okAnswer("named")}; });
        // The same port, reached through the name instead of the address.
        const QString url = server.url("/n").replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
        auto o = send("GET", url, nullptr);
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->body, QByteArray("named"));
        // The Host field carries the name as given, not the address it resolved to.
        QVERIFY(server.requests().value(0).head.contains("\r\nHost: localhost:"));
    }

    // With 301, 302 and 303 the POST comes back as a GET without its body. With 307 and 308 the
    // method and body are kept.
    void redirectsAreFollowed_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");  // of the request after the redirect
        QTest::addColumn<bool>("keepsBody");
        QTest::newRow("301") << 301 << QByteArray("GET") << false;
        QTest::newRow("302") << 302 << QByteArray("GET") << false;
        QTest::newRow("303") << 303 << QByteArray("GET") << false;
        QTest::newRow("307") << 307 << QByteArray("POST") << true;
        QTest::newRow("308") << 308 << QByteArray("POST") << true;
    }
    void redirectsAreFollowed() {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(bool, keepsBody);
        // The relative Location "next?x=1" must resolve against "/start" to give "/next?x=1".
        ScriptedServer server([status](const ScriptedServer::Request& r) {
            if (r.target == "/start")
                return ScriptedServer::Answer{"HTTP/1.1 " + QByteArray::number(status) +
                                              " Moved\r\nLocation: next?x=1\r\nContent-Length: 5\r\n\r\nmoved"};
            return ScriptedServer::Answer{okAnswer("arrived")};
        });
        // A POST with a form body, so the method and body rules of each status show.
        auto o = send("POST", server.url("/start"), form());
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->successes, 1);
        QCOMPARE(o->body, QByteArray("arrived"));
        QCOMPARE(server.requests().size(), 2);
        const auto& next = server.requests()[1];
        QCOMPARE(next.method, method);
        QCOMPARE(next.target, QByteArray("/next?x=1"));
        QCOMPARE(next.body, keepsBody ? QByteArray("k=v") : QByteArray());
        // The content type travels with the body: present only when the body is kept.
        QCOMPARE(next.head.contains("Content-Type: application/x-www-form-urlencoded"), keepsBody);
        // The redirect's body was read to its end, so its connection carried the next request.
        QCOMPARE(server.connections(), 1);
    }

    // Every answer redirects to the same path.
    void endlessRedirectsStop() {
        ScriptedServer server([](const ScriptedServer::Request&) {
            return ScriptedServer::Answer{"HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n"};
        });
        auto o = send("GET", server.url("/again"), nullptr);
        // Many round trips are needed here, so the wait is raised to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(o->calls(), 1, 30000);
        QCOMPARE(o->failures, 1);
        QCOMPARE(o->code, NSURLErrorHTTPTooManyRedirects);
        // 51 requests means the first plus 50 followed redirects, after which the client gives up.
        QCOMPARE(server.requests().size(), 51);
    }

    void redirectToHttpsIsHandedToTls() {
        // http to https is no less safe, so it is followed, and the TLS of Qt's access manager
        // takes over: the second server sees a TLS handshake record, not an HTTP request.
        QTcpServer tls;
        QVERIFY(tls.listen(QHostAddress::LocalHost, 0));
        QByteArray firstBytes;
        // firstBytes is captured by reference. The abort after the first read makes the handshake
        // fail, which ends the request in a failure.
        connect(&tls, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* socket = tls.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, &firstBytes] {
                    firstBytes += socket->readAll();
                    socket->abort();
                });
            }
        });
        const QByteArray location = "https://127.0.0.1:" + QByteArray::number(tls.serverPort()) + "/secure";
        ScriptedServer server([&location](const ScriptedServer::Request&) {
            return ScriptedServer::Answer{"HTTP/1.1 302 Found\r\nLocation: " + location +
                                          "\r\nContent-Length: 0\r\n\r\n"};
        });
        auto o = send("GET", server.url("/plain"), nullptr);
        QTRY_COMPARE(o->calls(), 1);
        QCOMPARE(o->failures, 1);
        QVERIFY(!firstBytes.isEmpty());
        QCOMPARE(firstBytes.at(0), char(0x16));  // a TLS handshake record
        // Only the plain request ever reached the scripted server.
        QCOMPARE(server.requests().size(), 1);
    }

    void closedKeptAliveConnectionIsRetriedOnlyWhenSafe_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("retried");
        // A GET may be sent twice; a POST that may have reached the server may not.
        QTest::newRow("GET") << QByteArray("GET") << true;
        QTest::newRow("POST") << QByteArray("POST") << false;
    }
    // The first GET leaves connection 0 idle and kept alive, and the second request goes out on
    // it.
    void closedKeptAliveConnectionIsRetriedOnlyWhenSafe() {
        QFETCH(QByteArray, method);
        QFETCH(bool, retried);
        // The second request on the first connection meets a server that has just given up on
        // it: it closes without answering.
        ScriptedServer server([](const ScriptedServer::Request& r) {
            // The second request on connection 0 gets a close and no answer.
            if (r.connection == 0 && r.onConnection == 1) return ScriptedServer::Answer{{}, true};
            return ScriptedServer::Answer{okAnswer("fine")};
        });
        auto first = send("GET", server.url("/1"), nullptr);
        QTRY_COMPARE(first->calls(), 1);
        QCOMPARE(first->successes, 1);
        auto second = send(method, server.url("/2"), form());
        QTRY_COMPARE(second->calls(), 1);
        if (retried) {
            QCOMPARE(second->successes, 1);
            // Three requests in all: the first, the lost one on connection 0, and the retry.
            QCOMPARE(server.requests().size(), 3);
            // The retry goes out on a new connection, 1.
            QCOMPARE(server.requests()[2].connection, 1);
            QCOMPARE(server.requests()[2].target, server.requests()[1].target);
        } else {
            QCOMPARE(second->failures, 1);
            QCOMPARE(second->code, NSURLErrorNetworkConnectionLost);
            // The POST is not sent again, so the server saw only two requests.
            QCOMPARE(server.requests().size(), 2);
        }
    }

    void connectionClosedWhileIdleIsNotReused() {
        // The server says keep-alive, then closes the connection at once: the POST that follows
        // goes out on a new connection, exactly once.
        ScriptedServer server([](const ScriptedServer::Request& r) {
            // Only connection 0 is closed after its answer.
            return ScriptedServer::Answer{okAnswer("fine"), r.connection == 0};
        });
        auto first = send("GET", server.url("/1"), nullptr);
        QTRY_COMPARE(first->calls(), 1);
        auto second = send("POST", server.url("/2"), form());
        QTRY_COMPARE(second->calls(), 1);
        QCOMPARE(second->successes, 1);
        QCOMPARE(server.requests().size(), 2);
        // The POST went on a new connection rather than the closed one.
        QCOMPARE(server.requests()[1].connection, 1);
        // The body arrived whole on that connection.
        QCOMPARE(server.requests()[1].body, QByteArray("k=v"));
    }

    // Twenty requests are started before any answer arrives.
    void manyRequestsShareAFewConnections() {
        ScriptedServer server(
            [](const ScriptedServer::Request& r) { return ScriptedServer::Answer{okAnswer(r.target)}; });
        std::vector<std::shared_ptr<Outcome>> outcomes;
        for (int i = 0; i < 20; ++i) outcomes.push_back(send("GET", server.url(QStringLiteral("/%1").arg(i)), nullptr));
        for (int i = 0; i < 20; ++i) {
            QTRY_COMPARE(outcomes[i]->calls(), 1);
            QCOMPARE(outcomes[i]->body, QByteArray::number(i).prepend('/'));
        }
        QCOMPARE(server.requests().size(), 20);
        // Twenty requests must share at most six connections.
        QVERIFY(server.connections() <= 6);
    }

    void proxyFromTheEnvironmentCarriesPlainHttp() {
        // A user behind http_proxy: the request goes to the proxy, which is given the whole address.
        RecordingHttpServer proxy;
        // The environment is saved so it can be restored after the test.
        const QByteArray savedProxy = qgetenv("http_proxy");
        const QByteArray savedNoProxy = qgetenv("no_proxy");
        qputenv("http_proxy", proxy.url().toUtf8());
        // no_proxy is removed so it cannot exempt the host from the proxy.
        qunsetenv("no_proxy");
        // .invalid names never resolve, so a success shows the proxy carried the request.
        auto o = send("GET", QStringLiteral("http://quorvel.invalid/list?k=v"), nullptr);
        QTRY_COMPARE(o->calls(), 1);
        // The environment is restored before the checks. A failing QCOMPARE returns at once and
        // would otherwise leave the proxy set.
        if (savedProxy.isNull()) {
            qunsetenv("http_proxy");
        } else {
            qputenv("http_proxy", savedProxy);
        }
        if (!savedNoProxy.isNull()) qputenv("no_proxy", savedNoProxy);
        QCOMPARE(o->successes, 1);
        // Through a proxy, the request target is the whole absolute address, not only the path.
        QCOMPARE(proxy.lastRequest().target, QByteArray("http://quorvel.invalid/list?k=v"));
    }
};

// The tests run under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(HttpSocketTransferTest)
#include "tst_HttpSocketTransfer.moc"
