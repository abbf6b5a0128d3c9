// The sample content server as a program: started with --port 0 like the run command starts it,
// talked to over real sockets (raw bytes where a well-behaved client could not send them).

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

struct HttpAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool closed = false;
};

// Reads one response from a socket (blocking; the server runs in another process). Bytes of
// later responses stay in `buffer` for the next call.
HttpAnswer readAnswer(QTcpSocket& socket, QByteArray& buffer, bool expectBody = true) {
    HttpAnswer answer;
    qsizetype headEnd = -1;
    while ((headEnd = buffer.indexOf("\r\n\r\n")) < 0) {
        if (!socket.waitForReadyRead(5000)) return answer;
        buffer += socket.readAll();
    }
    answer.head = buffer.left(headEnd);
    buffer.remove(0, headEnd + 4);
    answer.status = answer.head.mid(9, 3).toInt();
    static const QRegularExpression lengthHeader(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
    const auto match = lengthHeader.match(QString::fromLatin1(answer.head));
    const qsizetype length = expectBody && match.hasMatch() ? match.captured(1).toLongLong() : 0;
    while (buffer.size() < length) {
        if (!socket.waitForReadyRead(5000)) break;
        buffer += socket.readAll();
    }
    answer.body = buffer.left(length);
    buffer.remove(0, length);
    answer.closed = answer.head.toLower().contains("connection: close");
    return answer;
}

}  // namespace

class TestSampleContentServer : public QObject {
    Q_OBJECT

private:
    QProcess server_;
    quint16 port_ = 0;

    static bool start(QProcess& process, const QStringList& extra, quint16* port, QString* banner = nullptr) {
        process.setProgram(QStringLiteral(QUORVEL_SAMPLE_SERVER));
        process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extra);
        process.start();
        if (!process.waitForStarted(5000)) return false;
        QByteArray out;
        static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)/"));
        for (int i = 0; i < 50; ++i) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
            const auto match = listening.match(QString::fromUtf8(out));
            if (match.hasMatch() && out.contains("Ctrl+C")) {
                *port = static_cast<quint16>(match.captured(1).toUInt());
                if (banner) *banner = QString::fromUtf8(out);
                return true;
            }
        }
        return false;
    }

    HttpAnswer request(const QByteArray& raw, quint16 port = 0) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port ? port : port_);
        if (!socket.waitForConnected(5000)) return {};
        socket.write(raw);
        socket.waitForBytesWritten(5000);
        QByteArray buffer;
        return readAnswer(socket, buffer, !raw.startsWith("HEAD"));
    }

    HttpAnswer get(const QString& path, quint16 port = 0) {
        return request("GET " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", port);
    }

    QJsonArray articleList(quint16 port = 0) {
        const auto answer = request(
            "POST /index.php?r=article/App HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
            "application/x-www-form-urlencoded\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
            port);
        if (answer.status != 200) return {};
        return QJsonDocument::fromJson(answer.body).array();
    }

private slots:
    void initTestCase() {
        QString banner;
        QVERIFY2(start(server_, {}, &port_, &banner), qPrintable(server_.readAllStandardError()));
        QVERIFY(banner.contains(QStringLiteral("12 articles")));
        QVERIFY(banner.contains(QStringLiteral("POST http://127.0.0.1:%1/index.php?r=article/App").arg(port_)));
    }

    void cleanupTestCase() {
        server_.kill();
        server_.waitForFinished(5000);
    }

    void articleListAnswersTheDozenArticlesInOrder() {
        const QJsonArray list = articleList();
        QCOMPARE(list.size(), 12);
        QCOMPARE(list.first().toObject().value(QStringLiteral("title")).toString(),
                 QStringLiteral("微商起步：先想清楚卖什么"));
        QCOMPARE(list.last().toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Quorvel 新手教程"));
        QSet<QString> addresses;
        for (const auto& value : list) {
            const QJsonObject item = value.toObject();
            const QUrl url(item.value(QStringLiteral("urltitle")).toString());
            QCOMPARE(url.scheme(), QStringLiteral("http"));
            QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
            QCOMPARE(url.port(), int(port_));
            addresses.insert(url.path());
            // The page at that address carries the listed title.
            const auto page = get(url.path());
            QCOMPARE(page.status, 200);
            QVERIFY(page.head.contains("Content-Type: text/html; charset=utf-8"));
            const QString html = QString::fromUtf8(page.body);
            QVERIFY2(html.contains(QStringLiteral("<title>") + item.value(QStringLiteral("title")).toString()),
                     qPrintable(url.path()));
        }
        QCOMPARE(addresses.size(), 12);
    }

    void everyLinkBetweenArticlesLeadsToAPage() {
        static const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"#]+)\""));
        int links = 0;
        for (const auto& value : articleList()) {
            const QUrl pageUrl(value.toObject().value(QStringLiteral("urltitle")).toString());
            const QString html = QString::fromUtf8(get(pageUrl.path()).body);
            for (auto it = reference.globalMatch(html); it.hasNext();) {
                const QUrl target = pageUrl.resolved(QUrl(it.next().captured(1)));
                QCOMPARE(target.host(), QStringLiteral("127.0.0.1"));
                QVERIFY2(get(target.path()).status == 200, qPrintable(pageUrl.path() + " -> " + target.path()));
                ++links;
            }
        }
        QVERIFY(links > 24);  // each page links the shared style and at least one other article
    }

    void headAnswersTheLengthWithoutBody() {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port_);
        QVERIFY(socket.waitForConnected(5000));
        socket.write("HEAD /style.css HTTP/1.1\r\nHost: x\r\n\r\nGET /style.css HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray buffer;
        const auto head = readAnswer(socket, buffer, false);
        const auto full = readAnswer(socket, buffer);
        QCOMPARE(head.status, 200);
        QCOMPARE(full.status, 200);
        QVERIFY(full.body.contains("font-family"));
        QVERIFY(head.head.contains("Content-Length: " + QByteArray::number(full.body.size())));
    }

    void keepAliveAnswersSeveralRequestsOnOneConnection() {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port_);
        QVERIFY(socket.waitForConnected(5000));
        // Written in odd pieces, the way a slow client's packets arrive.
        const QByteArray requests =
            "POST /index.php?r=article/App HTTP/1.1\r\nHost: x\r\nContent-Length: 7\r\n\r\na=1&b=2"
            "GET /articles/12-guide.html HTTP/1.1\r\nHost: x\r\n\r\n";
        for (qsizetype i = 0; i < requests.size(); i += 13) {
            socket.write(requests.mid(i, 13));
            socket.waitForBytesWritten(1000);
        }
        QByteArray buffer;
        const auto list = readAnswer(socket, buffer);
        QCOMPARE(list.status, 200);
        QVERIFY(list.head.contains("Content-Type: application/json"));
        QCOMPARE(QJsonDocument::fromJson(list.body).array().size(), 12);
        const auto page = readAnswer(socket, buffer);
        QCOMPARE(page.status, 200);
        QVERIFY(!page.closed);
        QVERIFY(QString::fromUtf8(page.body).contains(QStringLiteral("教程目录")));
    }

    void badRequests_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        QTest::newRow("list with GET") << QByteArray("GET /index.php?r=article/App HTTP/1.1\r\nHost: x\r\n\r\n") << 405;
        QTest::newRow("other route") << QByteArray("POST /index.php?r=article/List HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
        QTest::newRow("no route") << QByteArray("POST /index.php HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
        QTest::newRow("PUT a page") << QByteArray("PUT /style.css HTTP/1.1\r\nHost: x\r\n\r\n") << 405;
        QTest::newRow("missing page") << QByteArray("GET /articles/99.html HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
        QTest::newRow("folder") << QByteArray("GET /articles/ HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
        QTest::newRow("root") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
        QTest::newRow("dot-dot") << QByteArray("GET /articles/../../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
        QTest::newRow("encoded dot-dot") << QByteArray(
                                                "GET /articles/%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n")
                                         << 404;
        QTest::newRow("encoded slash") << QByteArray(
                                              "GET /articles%2f..%2f..%2fetc%2fpasswd HTTP/1.1\r\nHost: x\r\n\r\n")
                                       << 404;
        QTest::newRow("backslash") << QByteArray("GET /articles/..\\style.css HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
        QTest::newRow("absolute target") << QByteArray("GET etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n") << 400;
        QTest::newRow("garbled request line") << QByteArray("HELLO\r\n\r\n") << 400;
        QTest::newRow("bad header line") << QByteArray("GET /style.css HTTP/1.1\r\nno colon\r\n\r\n") << 400;
        QTest::newRow("negative length") << QByteArray(
                                                "POST /index.php?r=article/App HTTP/1.1\r\nContent-Length: -4\r\n\r\n")
                                         << 400;
        QTest::newRow("huge body") << QByteArray(
                                          "POST /index.php?r=article/App HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n")
                                   << 413;
        QTest::newRow("chunked body")
            << QByteArray("POST /index.php?r=article/App HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
            << 501;
        QTest::newRow("HTTP/2") << QByteArray("GET /style.css HTTP/2.0\r\n\r\n") << 505;
        QTest::newRow("huge header") << "GET /style.css HTTP/1.1\r\nX-Filler: " + QByteArray(20000, 'a') + "\r\n\r\n"
                                     << 431;
    }

    void badRequests() {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        QCOMPARE(request(raw).status, status);
        // The server is still there for the next client.
        QCOMPARE(get(QStringLiteral("/style.css")).status, 200);
    }

    void anotherFolderAndNoWayOutOfIt() {
        QTemporaryDir outside;
        QTemporaryDir content;
        QVERIFY(outside.isValid() && content.isValid());
        QVERIFY(QDir(content.path()).mkdir(QStringLiteral("articles")));
        QFile page(content.filePath(QStringLiteral("articles/only.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>唯一 &amp; 一篇</title></head><body>x</body></html>");
        page.close();
        QFile secret(outside.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();
        QVERIFY(QFile::link(secret.fileName(), content.filePath(QStringLiteral("articles/link.txt"))));

        QProcess other;
        quint16 port = 0;
        QVERIFY(start(other, {QStringLiteral("--content"), content.path()}, &port));
        const QJsonArray list = articleList(port);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().toObject().value(QStringLiteral("title")).toString(), QStringLiteral("唯一 & 一篇"));
        QCOMPARE(get(QStringLiteral("/articles/only.html"), port).status, 200);
        QCOMPARE(get(QStringLiteral("/articles/link.txt"), port).status, 404);

        // An emptied folder gives an empty list, not an error.
        QVERIFY(QFile::remove(page.fileName()));
        QCOMPARE(articleList(port).size(), 0);
        other.kill();
        other.waitForFinished(5000);
    }

    void commandLineErrorsAreClear_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("port in use") << QStringList{QStringLiteral("--port"), QStringLiteral("IN_USE")} << 1
                                     << QStringLiteral("cannot listen on 127.0.0.1 port");
        QTest::newRow("port too big") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")} << 2
                                      << QStringLiteral("invalid port \"70000\"");
        QTest::newRow("port not a number")
            << QStringList{QStringLiteral("--port"), QStringLiteral("http")} << 2 << QStringLiteral("invalid port");
        QTest::newRow("host name") << QStringList{QStringLiteral("--host"), QStringLiteral("localhost")} << 2
                                   << QStringLiteral("invalid address \"localhost\"");
        QTest::newRow("missing folder") << QStringList{QStringLiteral("--content"),
                                                       QStringLiteral("/nonexistent/quorvel")}
                                        << 2 << QStringLiteral("no such folder: /nonexistent/quorvel");
    }

    void commandLineErrorsAreClear() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTcpServer occupier;
        QVERIFY(occupier.listen(QHostAddress::LocalHost));
        arguments.replaceInStrings(QStringLiteral("IN_USE"), QString::number(occupier.serverPort()));
        QProcess process;
        process.start(QStringLiteral(QUORVEL_SAMPLE_SERVER), arguments);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), exitCode);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestSampleContentServer)
#include "tst_SampleContentServer.moc"
