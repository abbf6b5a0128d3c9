#include "HttpConnection.h"

#include "HttpConnectionPool.h"

#include <QNetworkProxy>

#include <sys/socket.h>

HttpConnection::HttpConnection(HttpConnectionPool* pool, QString key, QString host, quint16 port)
    : QObject(pool), pool_(pool), key_(std::move(key)), host_(std::move(host)), port_(port), socket_(this) {
    // Only requests that no proxy takes come here (Qt's access manager carries the others), so
    // the socket must not go through the application's proxy either.
    socket_.setProxy(QNetworkProxy::NoProxy);
    connect(&socket_, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(&socket_, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        connected_ = true;
        // A request is small and goes out whole: no waiting for the ACK of an earlier segment.
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, &HttpConnection::onEnded);
    connect(&socket_, &QTcpSocket::disconnected, this, [this] { onEnded(QAbstractSocket::RemoteHostClosedError); });
}

HttpConnection::~HttpConnection() {
    // The socket, a member, closes after this body and reports it: nobody is left to tell.
    QObject::disconnect(&socket_, nullptr, this, nullptr);
}

void HttpConnection::open() {
    if (opened_) return;
    opened_ = true;
    // A host name is looked up by Qt without blocking the thread.
    socket_.connectToHost(host_, port_);
}

bool HttpConnection::hasUnreadInput() const {
    if (socket_.bytesAvailable() > 0) return true;
    if (socket_.state() != QAbstractSocket::ConnectedState) return false;
    char byte;
    const auto n = ::recv(static_cast<int>(socket_.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n >= 0;  // a byte, or 0 for the server's end of the connection
}

void HttpConnection::discard() {
    if (discarded_) return;
    discarded_ = true;
    user_ = nullptr;
    ended_ = true;
    socket_.abort();
    pool_->forget(this);
}

void HttpConnection::onReadyRead() {
    if (user_) {
        user_->connectionReadable();
    } else if (!ended_) {
        // An idle connection has nothing to say; what comes is no answer to anything of ours.
        discard();
    }
}

void HttpConnection::onBytesWritten(qint64 bytes) {
    if (user_) user_->connectionWrote(bytes);
}

void HttpConnection::onEnded(QAbstractSocket::SocketError error) {
    if (ended_) return;
    ended_ = true;
    if (User* user = user_) {
        user_ = nullptr;
        user->connectionEnded(error, connected_);
    } else {
        discard();
    }
}
