#pragma once
// A web server on 127.0.0.1 that answers every request with the head of a page and then nothing
// more, keeping the load open. With a link, the page holds a link to it and taps it itself,
// once, as soon as the link is parsed: a tap from the test would have to poll for the link,
// and under load it tapped more than once.

#include <QObject>
#include <QString>
#include <QTcpServer>

class StallingServer : public QObject {
public:
    StallingServer();

    void setLink(const QString& target) { link_ = target; }
    // The address of the stalling page.
    QString url() const;
    // Stops taking connections; the loads already open stay open.
    void close() { server_.close(); }

private:
    QTcpServer server_;
    QString link_;
};
