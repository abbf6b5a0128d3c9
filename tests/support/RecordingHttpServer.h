#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks: it records every request it
// receives (method, target, headers, body) and answers as the test tells it, including the
// awkward answers (silence, a reset in the middle of the body, a slow trickle, a huge body).
// It runs on a thread of its own so that a client on the main thread meets it as a real peer.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QByteArray path;
    QByteArray query;  // without the '?'; empty when none
    bool hasQuery = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool hasHeader(const QByteArray& name) const;
    QByteArray header(const QByteArray& name) const;

    // The fields of an application/x-www-form-urlencoded text (a query or a body), decoded as a
    // server decodes them ('+' is a space, %XX a byte, then UTF-8).
    static QList<QPair<QString, QString>> decodeForm(const QByteArray& form);
    QList<QPair<QString, QString>> queryFields() const { return decodeForm(query); }
    QList<QPair<QString, QString>> bodyFields() const { return decodeForm(body); }

    struct Part {
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray name;      // of Content-Disposition, unquoted
        QByteArray fileName;  // empty when none
        QByteArray body;
    };
    // The parts of a multipart/form-data body, by the boundary in the Content-Type header.
    QList<Part> multipartParts() const;
};

struct HttpReply {
    enum class Mode {
        Normal,        // status, headers and body
        Silent,        // read the request, never answer, keep the connection open
        ResetMidBody,  // announce the body, send half of it, then reset the connection
    };
    Mode mode = Mode::Normal;
    int status = 200;
    QByteArray reason;  // empty: the standard phrase
    QByteArray contentType = "application/json";
    // Further header lines as sent, such as Content-Encoding.
    QList<QPair<QByteArray, QByteArray>> headers;
    // false: no Content-Length; the body ends when the server closes the connection.
    bool sendsLength = true;
    QByteArray body;
    // When > 0, the body is `body` repeated up to this many bytes, produced as the socket drains.
    qint64 repeatedSize = 0;
    // When > 0, the body goes out in pieces of trickleBytes every trickleIntervalMs.
    int trickleIntervalMs = 0;
    int trickleBytes = 1;
    int delayMs = 0;  // wait this long before answering
};

class RecordingHttpServer {
public:
    RecordingHttpServer();
    ~RecordingHttpServer();
    RecordingHttpServer(const RecordingHttpServer&) = delete;
    RecordingHttpServer& operator=(const RecordingHttpServer&) = delete;

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>" + path
    QString url(const QString& path = QStringLiteral("/")) const;

    // The answer to every request from now on (default: 200 with "{}").
    void setReply(const HttpReply& reply);
    // An answer chosen per request; runs on the server's thread.
    void setHandler(std::function<HttpReply(const RecordedRequest&)> handler);
    // Benchmarks switch recording off so that memory stays flat.
    void setRecording(bool on);

    int requestCount() const;
    QList<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;
    int connectionCount() const;
    void clear();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    class Worker;
    class QThread* thread_ = nullptr;
    quint16 port_ = 0;
};
