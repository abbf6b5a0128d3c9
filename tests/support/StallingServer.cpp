#include "StallingServer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtGlobal>

StallingServer::StallingServer() {
    if (!server_.listen(QHostAddress::LocalHost))
        qFatal("the stalling server cannot listen: %s", qPrintable(server_.errorString()));
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                // A length far beyond what is sent, so that the page never ends.
                QByteArray page =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 100000\r\n\r\n"
                    "<html><head><title>slow</title></head><body>";
                if (!link_.isEmpty())
                    page += "<a id=\"next\" href=\"" + link_.toUtf8() +
                            "\">next</a><script>document.getElementById('next').click()</script>";
                socket->write(page + QByteArray(4096, ' '));
            });
        }
    });
}

QString StallingServer::url() const {
    return QStringLiteral("http://127.0.0.1:%1/slow.html").arg(server_.serverPort());
}
