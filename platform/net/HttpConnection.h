#pragma once
// HttpConnection: one TCP connection to a server's host and port, kept open between requests.
// It carries one request at a time: whatever its socket reports goes to the request it carries
// (its user); while it carries none, it is idle in its pool, and any sign of life from the server
// then (the server closing it, or bytes nobody asked for) ends it.
//
// The socket's signals are connected once per connection, not once per request.

#include <QObject>
#include <QString>
#include <QTcpSocket>

class HttpConnectionPool;

class HttpConnection : public QObject {
public:
    class User {
    public:
        virtual void connectionReadable() = 0;
        virtual void connectionWrote(qint64 bytes) = 0;
        // The connection is over: closed by the server (RemoteHostClosedError), reset or never made.
        virtual void connectionEnded(QAbstractSocket::SocketError error, bool wasConnected) = 0;

    protected:
        ~User() = default;
    };

    HttpConnection(HttpConnectionPool* pool, QString key, QString host, quint16 port);
    ~HttpConnection() override;

    // Starts connecting (once; the user is to be set first: a failure may be reported at once).
    void open();
    bool opened() const { return opened_; }

    const QString& key() const { return key_; }
    QTcpSocket& socket() { return socket_; }
    // It has carried a whole request and answer before.
    bool reused() const { return served_ > 0; }
    bool ended() const { return ended_; }
    // Bytes or the end of the connection wait in the kernel, not yet read: never so for a healthy
    // idle connection.
    bool hasUnreadInput() const;

    void setUser(User* user) { user_ = user; }
    void countServed() { ++served_; }
    // Closes the socket at once; the pool forgets the connection.
    void discard();

private:
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onEnded(QAbstractSocket::SocketError error);

    HttpConnectionPool* pool_;
    QString key_;
    QString host_;
    quint16 port_;
    QTcpSocket socket_;
    User* user_ = nullptr;
    int served_ = 0;
    bool opened_ = false;
    bool connected_ = false;
    bool ended_ = false;
    bool discarded_ = false;
};
