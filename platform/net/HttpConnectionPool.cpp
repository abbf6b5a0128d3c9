/*
 * Grants connections to waiters by a "host:port" key. acquire tries a sound idle connection first,
 * then opens a new one while the server is under its limit, and otherwise queues the waiter.
 * release hands a finished connection straight to the first waiter, parks it as idle, or discards
 * it. A discarded connection calls forget, which frees its slot and serves the queue. A new
 * connection is granted unopened, but it counts as open from the moment it is created.
 */
#include "HttpConnectionPool.h"

#include "HttpConnection.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

// The pool is a child of the application object, and the QPointer turns null when the pool is
// destroyed, so a later call builds a new one.
HttpConnectionPool* HttpConnectionPool::shared() {
    static QPointer<HttpConnectionPool> pool;
    if (!pool) {
        auto* app = QCoreApplication::instance();
        if (!app) return nullptr;
        pool = new HttpConnectionPool(app);
    }
    return pool;
}

// Takes from the back, so the connection that has been idle for the shortest time is tried first;
// each stale one is discarded, which also takes it out of the open count.
HttpConnection* HttpConnectionPool::takeIdle(Server& server) {
    while (!server.idle.empty()) {
        HttpConnection* connection = server.idle.back();
        server.idle.pop_back();
        // The server may have closed it while it was idle, and the news not yet been read.
        if (!connection->ended() && !connection->hasUnreadInput()) return connection;
        connection->discard();
    }
    return nullptr;
}

void HttpConnectionPool::openFor(Server& server, const QString& key, Waiter* waiter) {
    ++server.open;
    waiter->connectionGranted(new HttpConnection(this, key, server.host, server.port));
}

void HttpConnectionPool::acquire(const QString& host, quint16 port, Waiter* waiter, bool fresh) {
    QString key = host + u':' + QString::number(port);
    Server& server = servers_[key];
    server.host = host;
    server.port = port;
    if (!fresh) {
        if (HttpConnection* connection = takeIdle(server)) {
            waiter->connectionGranted(connection);
            return;
        }
    }
    if (server.open < kConnectionsPerServer) {
        openFor(server, key, waiter);
    } else if (fresh) {
        server.waiting.push_front(waiter);
    } else {
        server.waiting.push_back(waiter);
    }
}

void HttpConnectionPool::withdraw(Waiter* waiter) {
    for (auto& [key, server] : servers_) std::erase(server.waiting, waiter);
}

// The user is cleared first, so that socket events on a parked connection go to the idle handling;
// countServed makes reused() true for the next request.
void HttpConnectionPool::release(HttpConnection* connection, bool reusable) {
    connection->setUser(nullptr);
    if (!reusable || connection->ended()) {
        connection->discard();
        return;
    }
    connection->countServed();
    const auto found = servers_.find(connection->key());
    if (found == servers_.end()) return;
    Server& server = found->second;
    if (!server.waiting.empty()) {
        Waiter* waiter = server.waiting.front();
        server.waiting.pop_front();
        waiter->connectionGranted(connection);
        return;
    }
    server.idle.push_back(connection);
}

void HttpConnectionPool::forget(HttpConnection* connection) {
    connection->deleteLater();
    const auto found = servers_.find(connection->key());
    if (found == servers_.end()) return;
    Server& server = found->second;
    std::erase(server.idle, connection);
    --server.open;
    serveWaiting(server);
}

// Runs until the queue is empty, or until there is no sound idle connection and the server is at
// its limit.
void HttpConnectionPool::serveWaiting(Server& server) {
    while (!server.waiting.empty()) {
        HttpConnection* connection = takeIdle(server);
        if (!connection && server.open >= kConnectionsPerServer) return;
        Waiter* waiter = server.waiting.front();
        server.waiting.pop_front();
        if (connection) {
            waiter->connectionGranted(connection);
        } else {
            openFor(server, server.host + u':' + QString::number(server.port), waiter);
        }
    }
}
