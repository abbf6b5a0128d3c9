#include "RecordingHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>

struct RecordingHttpServer::Shared {
    mutable std::mutex mutex;
    QList<RecordedRequest> requests;
    int count = 0;
    int connections = 0;
    bool recording = true;
    HttpReply reply;
    std::function<HttpReply(const RecordedRequest&)> handler;

    HttpReply answerFor(const RecordedRequest& request) {
        std::function<HttpReply(const RecordedRequest&)> h;
        HttpReply plain;
        {
            std::lock_guard lock(mutex);
            ++count;
            if (recording) requests.append(request);
            h = handler;
            plain = reply;
        }
        return h ? h(request) : plain;
    }
};

namespace {

QByteArray standardReason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// One connection: parses requests one after another (keep-alive) and writes the answers.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, std::shared_ptr<RecordingHttpServer::Shared> shared)
        : socket_(socket), shared_(std::move(shared)) {
        socket_->setParent(this);
        // As production servers do: answers go out at once instead of waiting for an ACK.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket_, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        connect(socket_, &QTcpSocket::bytesWritten, this, &Connection::onBytesWritten);
        connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

private:
    void onReadyRead() {
        buffer_ += socket_->readAll();
        while (!busy_ && parseOne()) {
        }
    }

    // Takes one complete request off the buffer and answers it; false when none is complete.
    bool parseOne() {
        const qsizetype headerEnd = buffer_.indexOf("\r\n\r\n");
        if (headerEnd < 0) return false;
        RecordedRequest request;
        const QList<QByteArray> lines = buffer_.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const qsizetype q = request.target.indexOf('?');
        request.path = q < 0 ? request.target : request.target.left(q);
        request.hasQuery = q >= 0;
        request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0) request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        qsizetype consumed = headerEnd + 4;
        if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
            QByteArray body;
            qsizetype pos = consumed;
            for (;;) {
                const qsizetype lineEnd = buffer_.indexOf("\r\n", pos);
                if (lineEnd < 0) return false;
                bool ok = false;
                const qsizetype size =
                    buffer_.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok) return false;
                if (buffer_.size() < lineEnd + 2 + size + 2) return false;
                if (size == 0) {
                    const qsizetype end = buffer_.indexOf("\r\n\r\n", lineEnd);
                    if (end < 0 && buffer_.mid(lineEnd + 2, 2) != "\r\n") return false;
                    consumed = lineEnd + 4;
                    break;
                }
                body += buffer_.mid(lineEnd + 2, size);
                pos = lineEnd + 2 + size + 2;
            }
            request.body = body;
        } else {
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (buffer_.size() < consumed + length) return false;
            request.body = buffer_.mid(consumed, length);
            consumed += length;
        }
        buffer_.remove(0, consumed);
        closeAfter_ = request.header("Connection").toLower() == "close";
        answer(shared_->answerFor(request));
        return true;
    }

    void answer(const HttpReply& reply) {
        if (reply.delayMs > 0) {
            busy_ = true;
            QTimer::singleShot(reply.delayMs, this, [this, reply] {
                HttpReply now = reply;
                now.delayMs = 0;
                busy_ = false;
                answer(now);
                onReadyRead();
            });
            return;
        }
        if (reply.mode == HttpReply::Mode::Silent) {
            busy_ = true;  // nothing more is answered on this connection
            return;
        }
        const qint64 size = reply.repeatedSize > 0 ? reply.repeatedSize : reply.body.size();
        const qint64 announced = reply.mode == HttpReply::Mode::ResetMidBody ? size * 2 : size;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                          (reply.reason.isEmpty() ? standardReason(reply.status) : reply.reason) + "\r\n";
        if (!reply.contentType.isEmpty()) head += "Content-Type: " + reply.contentType + "\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        // Without a length the body ends where the connection does.
        if (reply.sendsLength) {
            head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
        } else {
            closeAfter_ = true;
        }
        head += closeAfter_ ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        socket_->write(head);

        pending_ = reply;
        remaining_ = size;
        offset_ = 0;
        resetWhenSent_ = reply.mode == HttpReply::Mode::ResetMidBody;
        busy_ = true;
        if (reply.trickleIntervalMs > 0) {
            trickle();
        } else {
            pump();
        }
    }

    QByteArray nextPiece(qint64 max) {
        const QByteArray& unit = pending_.body;
        if (unit.isEmpty()) {
            remaining_ = 0;
            return {};
        }
        QByteArray piece;
        const qint64 want = std::min(max, remaining_);
        piece.reserve(want);
        while (piece.size() < want) {
            const qint64 at = offset_ % unit.size();
            const qint64 n = std::min<qint64>(unit.size() - at, want - piece.size());
            piece.append(unit.constData() + at, n);
            offset_ += n;
        }
        remaining_ -= piece.size();
        return piece;
    }

    // Keeps about a megabyte queued; bytesWritten brings us back for more.
    void pump() {
        while (remaining_ > 0 && socket_->bytesToWrite() < (1 << 20)) socket_->write(nextPiece(256 * 1024));
        if (remaining_ == 0 && socket_->bytesToWrite() == 0) finish();
    }

    void trickle() {
        if (remaining_ > 0) {
            socket_->write(nextPiece(pending_.trickleBytes));
            QTimer::singleShot(pending_.trickleIntervalMs, this, [this] { trickle(); });
        } else {
            pump();
        }
    }

    void onBytesWritten(qint64) {
        if (!busy_ || pending_.trickleIntervalMs > 0) {
            if (busy_ && remaining_ == 0 && socket_->bytesToWrite() == 0) finish();
            return;
        }
        pump();
    }

    void finish() {
        if (!busy_) return;
        busy_ = false;
        if (resetWhenSent_) {
            // SO_LINGER with a zero time makes close() send RST: the client sees a reset, not an end.
            struct linger lingerOption {
                1, 0
            };
            ::setsockopt(static_cast<int>(socket_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lingerOption,
                         sizeof lingerOption);
            socket_->abort();
            deleteLater();
            return;
        }
        if (closeAfter_) {
            socket_->disconnectFromHost();
            return;
        }
        if (!buffer_.isEmpty()) QTimer::singleShot(0, this, [this] { onReadyRead(); });
    }

    QTcpSocket* socket_;
    std::shared_ptr<RecordingHttpServer::Shared> shared_;
    QByteArray buffer_;
    HttpReply pending_;
    qint64 remaining_ = 0;
    qint64 offset_ = 0;
    bool busy_ = false;
    bool closeAfter_ = false;
    bool resetWhenSent_ = false;
};

}  // namespace

class RecordingHttpServer::Worker : public QTcpServer {
public:
    explicit Worker(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        {
            std::lock_guard lock(shared_->mutex);
            ++shared_->connections;
        }
        (new Connection(socket, shared_))->setParent(this);
    }

private:
    std::shared_ptr<Shared> shared_;
};

RecordingHttpServer::RecordingHttpServer() : shared_(std::make_shared<Shared>()) {
    shared_->reply.body = "{}";
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("RecordingHttpServer"));
    auto* worker = new Worker(shared_);
    worker->moveToThread(thread_);
    QObject::connect(thread_, &QThread::finished, worker, &QObject::deleteLater);
    thread_->start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        worker,
        [worker, &port] {
            if (worker->listen(QHostAddress::LocalHost, 0)) port = worker->serverPort();
        },
        Qt::BlockingQueuedConnection);
    port_ = port;
}

RecordingHttpServer::~RecordingHttpServer() {
    thread_->quit();
    thread_->wait();
    delete thread_;
}

QString RecordingHttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

void RecordingHttpServer::setReply(const HttpReply& reply) {
    std::lock_guard lock(shared_->mutex);
    shared_->reply = reply;
    shared_->handler = nullptr;
}

void RecordingHttpServer::setHandler(std::function<HttpReply(const RecordedRequest&)> handler) {
    std::lock_guard lock(shared_->mutex);
    shared_->handler = std::move(handler);
}

void RecordingHttpServer::setRecording(bool on) {
    std::lock_guard lock(shared_->mutex);
    shared_->recording = on;
}

int RecordingHttpServer::requestCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->count;
}

QList<RecordedRequest> RecordingHttpServer::requests() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->requests;
}

RecordedRequest RecordingHttpServer::lastRequest() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->requests.isEmpty() ? RecordedRequest() : shared_->requests.last();
}

int RecordingHttpServer::connectionCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->connections;
}

void RecordingHttpServer::clear() {
    std::lock_guard lock(shared_->mutex);
    shared_->requests.clear();
    shared_->count = 0;
    shared_->connections = 0;
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

QList<QPair<QString, QString>> RecordedRequest::decodeForm(const QByteArray& form) {
    QList<QPair<QString, QString>> fields;
    if (form.isEmpty()) return fields;
    for (const QByteArray& pair : form.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        key.replace('+', ' ');
        value.replace('+', ' ');
        fields.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                       QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return fields;
}

QList<RecordedRequest::Part> RecordedRequest::multipartParts() const {
    QList<Part> parts;
    const QByteArray type = header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0) return parts;
    QByteArray boundary = type.mid(at + 9).split(';').value(0).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--") break;
        pos += 2;  // CRLF after the delimiter
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0) break;
        const QByteArray chunk = body.mid(pos, next - pos);
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        Part part;
        const QByteArray head = split < 0 ? chunk : chunk.left(split);
        part.body = split < 0 ? QByteArray() : chunk.mid(split + 4);
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = l.left(colon).trimmed();
            const QByteArray value = l.mid(colon + 1).trimmed();
            part.headers.append({name, value});
            if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
                auto param = [&value](const QByteArray& key) -> QByteArray {
                    const QByteArray marker = "; " + key + "=\"";
                    const qsizetype s = value.indexOf(marker);
                    if (s < 0) return {};
                    const qsizetype b = s + marker.size();
                    return value.mid(b, value.indexOf('"', b) - b);
                };
                part.name = param("name");
                part.fileName = param("filename");
            }
        }
        parts.append(part);
        pos = next + 2;
    }
    return parts;
}
