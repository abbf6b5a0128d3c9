#include "HttpSocketTransfer.h"

#include "HttpTransfer.h"

#include <QNetworkProxyFactory>
#include <QTimerEvent>

#include <chrono>

namespace {

qint64 nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What Qt's access manager would call the end of a connection, so that both ways of sending
// report it alike.
QNetworkReply::NetworkError networkError(QAbstractSocket::SocketError error, bool wasConnected) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return QNetworkReply::ConnectionRefusedError;
        case QAbstractSocket::RemoteHostClosedError:
            return QNetworkReply::RemoteHostClosedError;
        case QAbstractSocket::HostNotFoundError:
            return QNetworkReply::HostNotFoundError;
        case QAbstractSocket::SocketTimeoutError:
            return QNetworkReply::TimeoutError;
        case QAbstractSocket::NetworkError:
            // Unreachable before the connection was made; broken after.
            return wasConnected ? QNetworkReply::RemoteHostClosedError : QNetworkReply::TemporaryNetworkFailureError;
        default:
            return QNetworkReply::UnknownNetworkError;
    }
}

// The request's head and body as they go on the wire.
QByteArray requestMessage(const HttpRequest& request) {
    QByteArray target = request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/')) target.prepend('/');
    QByteArray host = request.url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';  // an IPv6 address
    const int port = request.url.port();
    if (port >= 0 && port != 80) host += ':' + QByteArray::number(port);

    QByteArray message;
    message.reserve(256 + target.size() + request.body.size());
    message += request.method;
    message += ' ';
    message += target;
    message += " HTTP/1.1\r\nHost: ";
    message += host;
    if (!request.contentType.isEmpty()) {
        message += "\r\nContent-Type: ";
        message += request.contentType;
    }
    // A request that may carry a body says how long it is, even when it is empty.
    if (!request.body.isEmpty() || (request.method != "GET" && request.method != "HEAD")) {
        message += "\r\nContent-Length: ";
        message += QByteArray::number(request.body.size());
    }
    // The encodings that HttpBodyDecoder undoes.
    message += "\r\nAccept-Encoding: gzip, deflate\r\nConnection: keep-alive\r\n\r\n";
    message += request.body;
    return message;
}

}  // namespace

bool HttpSocketTransfer::carries(const QUrl& url) {
    if (url.scheme() != QLatin1String("http")) return false;
    // Qt's access manager takes the system's proxy settings (http_proxy and no_proxy) by
    // default; a request that one of them sends to a proxy goes there, as before.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    return proxies.isEmpty() || proxies.constFirst().type() == QNetworkProxy::NoProxy;
}

void HttpSocketTransfer::start(HttpRequest request) {
    HttpConnectionPool* pool = HttpConnectionPool::shared();
    if (!pool) return;
    (new HttpSocketTransfer(std::move(request), pool))->begin();
}

HttpSocketTransfer::HttpSocketTransfer(HttpRequest request, HttpConnectionPool* pool)
    : QObject(pool),
      request_(std::move(request)),
      pool_(pool),
      host_(request_.url.host()),
      port_(static_cast<quint16>(request_.url.port(80))),
      message_(requestMessage(request_)),
      parser_(request_.method == "HEAD"),
      sink_([this](QByteArrayView bytes) { takeBody(bytes); }),
      timeoutMs_(HttpTransfer::timeoutMilliseconds(request_.timeout)) {}

void HttpSocketTransfer::begin() {
    noteActivity();
    if (timeoutMs_ > 0) idle_.start(timeoutMs_, Qt::PreciseTimer, this);
    starting_ = true;
    pool_->acquire(host_, port_, this);
    starting_ = false;
}

void HttpSocketTransfer::noteActivity() { lastActivity_ = nowMs(); }

void HttpSocketTransfer::connectionGranted(HttpConnection* connection) {
    connection_ = connection;
    connection->setUser(this);
    connection->open();
    // Opening may have failed at once, and the request with it.
    if (connection_ != connection) return;
    written_ = 0;
    QTcpSocket& socket = connection->socket();
    socket.write(message_);
    // On a connection that is already open the request goes out now rather than at the next
    // turn of the event loop.
    if (socket.state() == QAbstractSocket::ConnectedState) socket.flush();
}

void HttpSocketTransfer::connectionWrote(qint64 bytes) {
    written_ += bytes;
    noteActivity();
}

void HttpSocketTransfer::connectionReadable() {
    noteActivity();
    if (!done_) readAvailable();
}

bool HttpSocketTransfer::readAvailable() {
    QTcpSocket& socket = connection_->socket();
    // In pieces: what has piled up while the main thread was busy may be tens of megabytes, and
    // one read of it all would hold it twice.
    constexpr qint64 kPiece = 256 * 1024;
    while (socket.bytesAvailable() > 0) {
        const QByteArray piece = socket.read(kPiece);
        if (piece.isEmpty()) break;
        const qsizetype used = parser_.feed(piece, sink_);
        if (decoder_ && decoder_->status() != HttpBodyDecoder::Status::Ok) {
            fail(HttpTransfer::bodyError(decoder_->status(), request_.maximumResponseSize, request_.url,
                                         parser_.status()));
            return true;
        }
        switch (parser_.state()) {
            case HttpResponseParser::State::Malformed:
                fail(HttpTransfer::transportError(QNetworkReply::ProtocolFailure, request_.url));
                return true;
            case HttpResponseParser::State::Complete:
                // Bytes after the answer are no answer to anything: the connection is not reused.
                responseComplete(used == piece.size() && socket.bytesAvailable() == 0);
                return true;
            default:
                break;
        }
    }
    return false;
}

void HttpSocketTransfer::takeBody(QByteArrayView bytes) {
    // The body of a failed answer or of a redirect is never looked at; it is dropped as it
    // comes so that it cannot pile up either.
    if (!HttpTransfer::isSuccessStatus(parser_.status())) return;
    if (!decoder_) {
        decoder_ = std::make_unique<HttpBodyDecoder>(parser_.header("Content-Encoding"), request_.maximumResponseSize);
        if (parser_.contentLength() >= 0) decoder_->expectLength(parser_.contentLength());
    }
    if (decoder_->status() == HttpBodyDecoder::Status::Ok) decoder_->append(bytes);
}

void HttpSocketTransfer::connectionEnded(QAbstractSocket::SocketError error, bool wasConnected) {
    if (done_) return;
    // What came before the end is the answer's, perhaps all of it.
    if (connection_ && readAvailable()) return;
    HttpConnection* connection = std::exchange(connection_, nullptr);
    const bool reused = connection && connection->reused();
    if (connection) pool_->release(connection, false);

    if (parser_.receivedNothing() && reused && !retried_ && (request_.method == "GET" || written_ == 0)) {
        retry();
        return;
    }
    const bool closed = error == QAbstractSocket::RemoteHostClosedError;
    if (closed && parser_.finish() == HttpResponseParser::State::Complete) {
        responseComplete(false);
        return;
    }
    if (parser_.state() == HttpResponseParser::State::Malformed) {
        fail(HttpTransfer::transportError(QNetworkReply::ProtocolFailure, request_.url));
        return;
    }
    fail(HttpTransfer::transportError(networkError(error, wasConnected), request_.url));
}

void HttpSocketTransfer::retry() {
    retried_ = true;
    parser_ = HttpResponseParser(request_.method == "HEAD");
    decoder_.reset();
    pool_->acquire(host_, port_, this, true);
}

void HttpSocketTransfer::responseComplete(bool cleanEnd) {
    // A server may answer before it has read the whole request (a refusal of a large upload):
    // what is left of it must not run into the next request on the connection.
    end(cleanEnd && parser_.keepAlive() && connection_ && connection_->socket().bytesToWrite() == 0);
    const int status = parser_.status();
    if (isRedirect(status)) {
        const QByteArray location = parser_.header("Location");
        if (!location.isEmpty()) {
            followRedirect(location);
            return;
        }
    }
    if (!HttpTransfer::isSuccessStatus(status)) {
        fail(HttpTransfer::statusError(request_.url, status, parser_.reason()));
        return;
    }
    if (!decoder_) takeBody({});
    if (decoder_->finish() != HttpBodyDecoder::Status::Ok) {
        fail(HttpTransfer::bodyError(decoder_->status(), request_.maximumResponseSize, request_.url, status));
        return;
    }
    report([this, body = decoder_->takeBody(), status]() mutable {
        HttpTransfer::deliver(request_.handlers, std::move(body), request_.url, status);
    });
}

void HttpSocketTransfer::followRedirect(const QByteArray& location) {
    if (request_.redirectsLeft <= 0) {
        fail(HttpTransfer::transportError(QNetworkReply::TooManyRedirectsError, request_.url));
        return;
    }
    const QUrl target = request_.url.resolved(QUrl(QString::fromUtf8(location)));
    const QString scheme = target.scheme();
    if (!target.isValid() || target.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail(HttpTransfer::transportError(QNetworkReply::ProtocolUnknownError, request_.url));
        return;
    }
    HttpRequest next = std::move(request_);
    const int status = parser_.status();
    // As browsers and Qt's access manager do: 301 and 302 turn a POST into a GET, 303 turns
    // anything but a HEAD into one; 307 and 308 repeat the request as it was.
    if (((status == 301 || status == 302) && next.method == "POST") || (status == 303 && next.method != "HEAD")) {
        next.method = QByteArrayLiteral("GET");
        next.body.clear();
        next.contentType.clear();
    }
    next.url = target;
    --next.redirectsLeft;
    deleteLater();
    HttpRequest::start(std::move(next));
}

void HttpSocketTransfer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != idle_.timerId() || done_) return;
    // Activity only notes the time; the timer, set when the request began, looks at it when it
    // fires and waits on for what is left of the timeout.
    const qint64 idle = nowMs() - lastActivity_;
    if (idle < timeoutMs_) {
        idle_.start(int(timeoutMs_ - idle), Qt::PreciseTimer, this);
        return;
    }
    // A main thread that was busy for longer than the timeout has not yet read what came
    // meanwhile: that is no idleness of the server's.
    if (connection_ && connection_->hasUnreadInput()) {
        noteActivity();
        idle_.start(timeoutMs_, Qt::PreciseTimer, this);
        return;
    }
    fail(HttpTransfer::transportError(QNetworkReply::TimeoutError, request_.url));
}

void HttpSocketTransfer::end(bool reusable) {
    done_ = true;
    idle_.stop();
    pool_->withdraw(this);
    if (HttpConnection* connection = std::exchange(connection_, nullptr)) pool_->release(connection, reusable);
}

void HttpSocketTransfer::fail(Ref<NSError> error) {
    end();
    report([this, error = std::move(error)] {
        if (request_.handlers.failure) request_.handlers.failure(error);
    });
}

void HttpSocketTransfer::report(std::function<void()> call) {
    if (starting_) {
        QMetaObject::invokeMethod(
            this,
            [this, call = std::move(call)] {
                deleteLater();
                call();
            },
            Qt::QueuedConnection);
        return;
    }
    deleteLater();
    call();
}
