#pragma once
// HttpSocketTransfer: one request of HttpClient over our own HTTP/1.1 connections (plain http
// that no proxy is to carry), on the main thread. It writes the request on a connection of the
// pool, reads the answer with HttpResponseParser and its body with HttpBodyDecoder, follows
// redirects, fails the request when no byte moves for the idle timeout, and calls exactly one of
// the two handlers, never inside the call that started it.
//
// A kept-alive connection may have been closed by the server just as a request went out on it.
// When such a reused connection ends before any byte of the answer has come, the request is
// sent once more on a new connection if sending it twice cannot do harm: a GET always, a POST
// only when no byte of it had left for the server (it cannot have been seen). A request on a new
// connection is never sent twice.

#include "HttpBodyDecoder.h"
#include "HttpConnection.h"
#include "HttpConnectionPool.h"
#include "HttpRequest.h"
#include "HttpResponseParser.h"

#include <QBasicTimer>
#include <QNetworkReply>
#include <QObject>

#include <functional>
#include <memory>

class HttpSocketTransfer : public QObject, private HttpConnection::User, private HttpConnectionPool::Waiter {
public:
    // True for the requests that go this way.
    static bool carries(const QUrl& url);
    // Sends the request (main thread only).
    static void start(HttpRequest request);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    HttpSocketTransfer(HttpRequest request, HttpConnectionPool* pool);

    void begin();
    void connectionGranted(HttpConnection* connection) override;
    void connectionReadable() override;
    void connectionWrote(qint64 bytes) override;
    void connectionEnded(QAbstractSocket::SocketError error, bool wasConnected) override;

    // Reads what has arrived; true when the request is over.
    bool readAvailable();
    void takeBody(QByteArrayView bytes);
    void responseComplete(bool cleanEnd);
    void followRedirect(const QByteArray& location);
    void retry();
    void noteActivity();
    void fail(Ref<NSError> error);
    // Ends the request: no more events, the connection back to the pool (closed unless reusable).
    void end(bool reusable = false);
    // Runs a handler, later when the request is still being started.
    void report(std::function<void()> call);

    HttpRequest request_;
    HttpConnectionPool* pool_;
    QString host_;
    quint16 port_;
    QByteArray message_;  // the request as it goes out, head and body
    HttpConnection* connection_ = nullptr;
    HttpResponseParser parser_;
    HttpResponseParser::BodySink sink_;
    std::unique_ptr<HttpBodyDecoder> decoder_;
    QBasicTimer idle_;
    int timeoutMs_ = 0;
    qint64 lastActivity_ = 0;
    qint64 written_ = 0;
    bool retried_ = false;
    bool starting_ = false;
    bool done_ = false;
};
