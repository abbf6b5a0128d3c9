#pragma once
// HttpConnectionPool: the kept-alive connections of the main thread, by server (host and port).
// A request asks for a connection and is given one now or as soon as one comes free: an idle one
// if there is one, else a new one while fewer than kConnectionsPerServer are open to that server,
// else the first that a finished request gives back. A connection is given back for reuse only
// after a whole answer has been read from it.

#include <QObject>
#include <QString>

#include <deque>
#include <map>
#include <vector>

class HttpConnection;

class HttpConnectionPool : public QObject {
public:
    class Waiter {
    public:
        // The connection is the waiter's until it releases it; a new one still has to be opened.
        virtual void connectionGranted(HttpConnection* connection) = 0;

    protected:
        ~Waiter() = default;
    };

    // As many as browsers and Qt's access manager open to one server.
    static constexpr int kConnectionsPerServer = 6;

    // The main thread's pool; null without an application object.
    static HttpConnectionPool* shared();

    // fresh: a connection never used before (a retry after a reused one failed).
    void acquire(const QString& host, quint16 port, Waiter* waiter, bool fresh = false);
    // The waiter no longer wants a connection.
    void withdraw(Waiter* waiter);
    // The request on the connection is over; reusable: its whole answer was read and the server
    // keeps the connection open. Otherwise the connection is closed.
    void release(HttpConnection* connection, bool reusable);
    // A closed connection leaves the pool (called by the connection itself).
    void forget(HttpConnection* connection);

private:
    using QObject::QObject;

    struct Server {
        QString host;
        quint16 port = 0;
        std::vector<HttpConnection*> idle;
        int open = 0;
        std::deque<Waiter*> waiting;
    };
    void serveWaiting(Server& server);
    // An idle connection that is still sound, or null.
    HttpConnection* takeIdle(Server& server);
    void openFor(Server& server, const QString& key, Waiter* waiter);

    std::map<QString, Server> servers_;
};
