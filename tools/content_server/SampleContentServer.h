#pragma once
// A small HTTP/1.1 server that stands in for the application's content server.
//
// It answers the article-list request (POST "/index.php?r=article/App") with a JSON array of
// {"title", "urltitle"} objects, one per HTML page in the content folder's "articles"
// subfolder (in file-name order, the title taken from the page's <title>), and serves every
// file under the content folder with GET and HEAD. "urltitle" is the page's absolute address
// on the address the client reached this server at, so the links work on any interface.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>

struct SampleArticle {
    QString fileName;  // relative to the content folder's "articles" subfolder
    QString title;
};

class SampleContentServer : public QObject {
public:
    // The articles compiled into the program.
    static QString builtInContentDir();

    explicit SampleContentServer(QString contentDir = builtInContentDir(), QObject* parent = nullptr);
    ~SampleContentServer() override;

    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    void close();
    bool isListening() const { return server_.isListening(); }
    QString errorString() const { return server_.errorString(); }
    quint16 serverPort() const { return server_.serverPort(); }
    QHostAddress serverAddress() const { return server_.serverAddress(); }
    // "http://<address>:<port>/": what the application's content-server root setting takes.
    QUrl rootUrl() const;

    const QString& contentDir() const { return contentDir_; }
    // The articles as the list request would give them now (the folder is read afresh).
    QList<SampleArticle> articles() const;

    // Called once per answered request with "METHOD target status" (for the verbose mode).
    void setRequestLogger(std::function<void(const QString&)> logger) { logger_ = std::move(logger); }

    // Limits that keep a misbehaving client from holding memory or sockets.
    static constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 1024 * 1024;
    static constexpr int kIdleTimeoutMs = 30'000;

private:
    friend class SampleContentConnection;
    struct Response {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> extraHeaders;
    };
    Response answer(const QByteArray& method, const QByteArray& target, const QHostAddress& localAddress,
                    quint16 localPort) const;
    Response articleList(const QHostAddress& localAddress, quint16 localPort) const;
    Response file(const QString& decodedPath) const;
    void log(const QString& line) const;

    QTcpServer server_;
    QString contentDir_;
    std::function<void(const QString&)> logger_;
};
