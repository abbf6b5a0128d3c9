/*
 * Serves a folder over a small HTTP/1.1 implementation built on QTcpServer. For each accepted
 * socket the server creates a SampleContentConnection, which buffers incoming bytes, splits them
 * into request heads and bodies, checks them, and asks the server's answer() for a Response that
 * it then writes back. answer() sends the article-list request to articleList(), which reads the
 * articles folder through articles() and pageTitle(), and hands other GET or HEAD requests to
 * file(). Connections are child objects of the server, so close() can find and abort them, and
 * each one deletes itself once its socket disconnects.
 */
#include "SampleContentServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Maps the statuses this server produces to their standard reason phrases; any other code gets the
// generic "Error".
QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Content Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Error";
    }
}

// Chooses the Content-Type from the file suffix, compared in lower case, so "Logo.PNG" gives
// "image/png"; unknown or missing suffixes fall back to a generic binary type.
QByteArray contentTypeFor(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"html" || suffix == u"htm") return "text/html; charset=utf-8";
    if (suffix == u"css") return "text/css; charset=utf-8";
    if (suffix == u"js") return "text/javascript; charset=utf-8";
    if (suffix == u"json") return "application/json; charset=utf-8";
    if (suffix == u"txt") return "text/plain; charset=utf-8";
    if (suffix == u"png") return "image/png";
    if (suffix == u"jpg" || suffix == u"jpeg") return "image/jpeg";
    if (suffix == u"svg") return "image/svg+xml";
    return "application/octet-stream";
}

// Replaces five common HTML entities. "&amp;" is replaced last, so an escaped entity such as
// "&amp;lt;" becomes the literal text "&lt;" instead of being decoded twice to "<".
QString decodeEntities(QString text) {
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// Returns the decoded text of the first title element in the file, or an empty string when the
// file can't be opened or has no title.
QString pageTitle(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The lazy ".*?" stops at the first closing tag, and DotMatchesEverything lets the title span
    // several lines; simplified() below then collapses line breaks and runs of spaces into single
    // spaces.
    static const QRegularExpression titleElement(
        QStringLiteral("<title[^>]*>(.*?)</title>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto match = titleElement.match(QString::fromUtf8(file.readAll()));
    return match.hasMatch() ? decodeEntities(match.captured(1).simplified()) : QString();
}

// Builds the plain-text body of an error answer, for example "404 Not Found\n" for status 404.
QByteArray errorBody(int status) { return QByteArray::number(status) + ' ' + reasonPhrase(status) + '\n'; }

// The host part of an address as the client reached us (IPv4-mapped IPv6 shown as IPv4).
QString hostText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) return QHostAddress(v4).toString();
    // Null and wildcard addresses that reach this check would give a URL no client can connect to,
    // so they are written as the IPv4 loopback address.
    if (address.isNull() || address == QHostAddress::Any || address == QHostAddress::AnyIPv6)
        return QStringLiteral("127.0.0.1");
    // Clearing the scope id drops the "%interface" suffix, so only the bare address goes into the
    // URL host.
    QHostAddress plain = address;
    plain.setScopeId({});
    return plain.toString();
}

}  // namespace

// One client connection: parses requests one after another (keep-alive) and writes the answers.
class SampleContentConnection : public QObject {
public:
    // The connection becomes a child of the server and the socket a child of the connection, so
    // deleting either one also deletes everything below it. onReadyRead() is called once directly
    // because bytes may already be waiting in the socket before the readyRead connection existed.
    SampleContentConnection(QTcpSocket* socket, SampleContentServer* server)
        : QObject(server), server_(server), socket_(socket) {
        socket_->setParent(this);
        idle_.setSingleShot(true);
        idle_.setInterval(SampleContentServer::kIdleTimeoutMs);
        QObject::connect(&idle_, &QTimer::timeout, this, &SampleContentConnection::closeQuietly);
        QObject::connect(socket_, &QTcpSocket::readyRead, this, &SampleContentConnection::onReadyRead);
        // Once the socket has disconnected, for whatever reason, the connection is deleted from
        // the event loop.
        QObject::connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        idle_.start();
        onReadyRead();
    }

    // Used by the server's close(): drops the connection at once without flushing pending output,
    // and marks it closing so a read handler that still runs ignores input.
    void abort() {
        closing_ = true;
        socket_->abort();
        deleteLater();
    }

private:
    // Runs when the idle timer expires; disconnectFromHost() lets queued output drain before the
    // socket closes, and the disconnected signal then deletes the connection.
    void closeQuietly() {
        closing_ = true;
        socket_->disconnectFromHost();
    }

    void onReadyRead() {
        // After the decision to close, incoming bytes are read and discarded so they neither pile
        // up in the socket nor start a new request.
        if (closing_) {
            socket_->readAll();
            return;
        }
        buffer_ += socket_->readAll();
        // Restarting the timer on every chunk means the 30 s idle limit counts from the last
        // received data, not from the start of the connection.
        idle_.start();
        processBuffer();
    }

    // Answers a request that can't be accepted with a plain-text error and always ends the
    // connection; method and target may not be parsed yet, so the log shows dashes in their place.
    void fail(int status) {
        SampleContentServer::Response response;
        response.status = status;
        response.contentType = "text/plain; charset=utf-8";
        response.body = errorBody(status);
        server_->log(QStringLiteral("- - ") + QString::number(status));
        send(response, /*withBody=*/true, /*keepAlive=*/false);
    }

    // On any error this has already sent the error answer and returns false. The request line must
    // be exactly three parts split by single spaces, like "GET /a.html HTTP/1.1"; a doubled space
    // yields an empty part and a 400.
    bool parseHead(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3 || requestLine[0].isEmpty() || requestLine[1].isEmpty()) {
            fail(400);
            return false;
        }
        const QByteArray& version = requestLine[2];
        if (!version.startsWith("HTTP/")) {
            fail(400);
            return false;
        }
        // A well-formed but different version, such as "HTTP/2.0", gets 505 instead of 400.
        if (version != "HTTP/1.1" && version != "HTTP/1.0") {
            fail(505);
            return false;
        }
        method_ = requestLine[0];
        target_ = requestLine[1];
        // HTTP/1.1 defaults to keep-alive and HTTP/1.0 to close; a Connection header below may
        // change either.
        keepAlive_ = version == "HTTP/1.1";
        contentLength_ = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // trimmed() also removes the carriage return left behind when CRLF lines are split at
            // '\n'.
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty()) continue;
            const qsizetype colon = line.indexOf(':');
            // A missing colon, or one at position 0 (an empty header name), makes the header line
            // invalid.
            if (colon <= 0) {
                fail(400);
                return false;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                const qlonglong length = value.toLongLong(&ok);
                // toLongLong accepts a leading sign, so '+' is refused explicitly along with
                // negative values; if the header repeats, the last valid value wins.
                if (!ok || length < 0 || value.startsWith('+')) {
                    fail(400);
                    return false;
                }
                // Bodies over 1 MiB are refused before any of their bytes are kept.
                if (length > SampleContentServer::kMaxBodyBytes) {
                    fail(413);
                    return false;
                }
                contentLength_ = length;
            } else if (name == "transfer-encoding") {
                // No client of ours sends chunked bodies; refusing is clearer than guessing.
                fail(501);
                return false;
            } else if (name == "connection") {
                const QByteArray option = value.toLower();
                // The two tokens are checked independently, so a value naming both "close" and
                // "keep-alive" ends with keep-alive.
                if (option.contains("close")) keepAlive_ = false;
                if (option.contains("keep-alive")) keepAlive_ = true;
            }
        }
        return true;
    }

    // Answers as many complete requests as the buffer holds, so pipelined requests arriving in one
    // read are all answered in order. The loop stops when more bytes are needed or when a response
    // or error has set closing_.
    void processBuffer() {
        while (!closing_) {
            if (!haveHead_) {
                // The head ends at the first blank line, written either as CRLF CRLF (4 bytes) or
                // bare LF LF (2 bytes), whichever comes first. For "GET / HTTP/1.1\n\n" only the
                // bare form matches, so end is 14 and 16 bytes are removed.
                qsizetype end = buffer_.indexOf("\r\n\r\n");
                qsizetype separator = 4;
                const qsizetype bareEnd = buffer_.indexOf("\n\n");
                if (bareEnd >= 0 && (end < 0 || bareEnd < end)) {
                    end = bareEnd;
                    separator = 2;
                }
                // With no blank line yet the head is incomplete; the connection waits for more
                // unless the partial head has already grown past 16 KiB.
                if (end < 0) {
                    if (buffer_.size() > SampleContentServer::kMaxHeaderBytes) fail(431);
                    return;
                }
                // A blank line found beyond the limit means the head itself is too large, even
                // though it arrived complete.
                if (end > SampleContentServer::kMaxHeaderBytes) {
                    fail(431);
                    return;
                }
                const QByteArray head = buffer_.left(end);
                buffer_.remove(0, end + separator);
                if (!parseHead(head)) return;
                haveHead_ = true;
            }
            // Waits until the whole declared body has arrived; parseHead() capped contentLength_
            // at 1 MiB.
            if (buffer_.size() < contentLength_) return;
            buffer_.remove(0, contentLength_);  // no route reads a request body
            // Cleared before answering, so the next pass of the loop looks for a new head in
            // whatever remains of the buffer.
            haveHead_ = false;
            // The socket's local address and port are the ones the client connected to, so the
            // links in a list answer point back to that same interface.
            const auto response = server_->answer(method_, target_, socket_->localAddress(), socket_->localPort());
            server_->log(QString::fromLatin1(method_ + ' ' + target_ + ' ' + QByteArray::number(response.status)));
            // A HEAD request gets the same headers as GET, including the full Content-Length, but
            // no body.
            send(response, method_ != "HEAD", keepAlive_);
        }
    }

    // The status line is always HTTP/1.1, Content-Length gives the full body size even when
    // withBody is false, and extra headers follow the fixed ones in the order given.
    void send(const SampleContentServer::Response& response, bool withBody, bool keepAlive) {
        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        out += "Content-Type: " + response.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Cache-Control: no-cache\r\n";
        for (const auto& [name, value] : response.extraHeaders) out += name + ": " + value + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (withBody) out += response.body;
        socket_->write(out);
        // Without keep-alive, closing_ ends processBuffer()'s loop and makes later reads be
        // discarded, and leftover buffered bytes are dropped; disconnectFromHost() still sends
        // what was queued above.
        if (!keepAlive) {
            closing_ = true;
            buffer_.clear();
            socket_->disconnectFromHost();
        }
    }

    SampleContentServer* server_;
    QTcpSocket* socket_;
    QTimer idle_;
    // Received bytes that have not yet been consumed as a head or a body.
    QByteArray buffer_;
    // True between a parsed head and the arrival of its full body; method_, target_, keepAlive_
    // and contentLength_ then describe that pending request.
    bool haveHead_ = false;
    bool closing_ = false;
    bool keepAlive_ = true;
    QByteArray method_;
    QByteArray target_;
    qlonglong contentLength_ = 0;
};

// A Qt resource path; file() recognises such paths by their leading ':'.
QString SampleContentServer::builtInContentDir() { return QStringLiteral(":/sample/content"); }

// Trailing slashes are stripped while a lone "/" is kept, so "/srv/site//" becomes "/srv/site" and
// later joins with '/' give single separators.
SampleContentServer::SampleContentServer(QString contentDir, QObject* parent)
    : QObject(parent), contentDir_(std::move(contentDir)) {
    while (contentDir_.size() > 1 && contentDir_.endsWith(u'/')) contentDir_.chop(1);
    // Drains every pending socket on each signal; each connection parents itself to this server
    // and handles its own deletion.
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) new SampleContentConnection(socket, this);
    });
}

SampleContentServer::~SampleContentServer() = default;

// With port 0 the system picks a free port, which serverPort() and rootUrl() report afterwards.
bool SampleContentServer::listen(const QHostAddress& address, quint16 port) { return server_.listen(address, port); }

// Stops accepting first, so no new connection appears while existing ones are aborted; only direct
// children are searched because connections are parented to the server itself.
void SampleContentServer::close() {
    server_.close();
    for (auto* connection : findChildren<SampleContentConnection*>(Qt::FindDirectChildrenOnly)) connection->abort();
}

QUrl SampleContentServer::rootUrl() const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(hostText(server_.serverAddress()));
    url.setPort(server_.serverPort());
    url.setPath(QStringLiteral("/"));
    return url;
}

QList<SampleArticle> SampleContentServer::articles() const {
    // Lists only regular files matching *.html in the articles subfolder, sorted by name; a
    // missing folder gives an empty list.
    const QDir dir(contentDir_ + QStringLiteral("/articles"));
    QList<SampleArticle> result;
    for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        QString title = pageTitle(dir.filePath(name));
        // A page without a usable title falls back to its file name minus the last suffix, e.g.
        // "intro.v2.html" gives "intro.v2".
        if (title.isEmpty()) title = QFileInfo(name).completeBaseName();
        result.append({name, title});
    }
    return result;
}

void SampleContentServer::log(const QString& line) const {
    if (logger_) logger_(line);
}

SampleContentServer::Response SampleContentServer::answer(const QByteArray& method, const QByteArray& target,
                                                          const QHostAddress& localAddress, quint16 localPort) const {
    Response notFound{404, "text/plain; charset=utf-8", errorBody(404), {}};
    // Only targets starting with '/' are served; an absolute URL or "*" as target gets 400.
    if (!target.startsWith('/')) return {400, "text/plain; charset=utf-8", errorBody(400), {}};
    // Splits at the first '?'; only the path part is percent-decoded here, while QUrlQuery decodes
    // the query below.
    const qsizetype queryStart = target.indexOf('?');
    const QByteArray rawPath = queryStart < 0 ? target : target.left(queryStart);
    const QByteArray rawQuery = queryStart < 0 ? QByteArray() : target.mid(queryStart + 1);
    const QString path = QUrl::fromPercentEncoding(rawPath);

    // The list route needs r=article/App exactly; any other r value, or none, is 404 whatever the
    // method, and only then is POST required.
    if (path == u"/index.php") {
        const QString route =
            QUrlQuery(QString::fromUtf8(rawQuery)).queryItemValue(QStringLiteral("r"), QUrl::FullyDecoded);
        if (route != u"article/App") return notFound;
        if (method != "POST") return {405, "text/plain; charset=utf-8", errorBody(405), {{"Allow", "POST"}}};
        return articleList(localAddress, localPort);
    }
    // The method is checked before any file lookup, so a POST to a missing file gets 405, not 404.
    if (method != "GET" && method != "HEAD")
        return {405, "text/plain; charset=utf-8", errorBody(405), {{"Allow", "GET, HEAD"}}};
    return file(path);
}

SampleContentServer::Response SampleContentServer::articleList(const QHostAddress& localAddress,
                                                               quint16 localPort) const {
    QJsonArray list;
    for (const SampleArticle& article : articles()) {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(hostText(localAddress));
        url.setPort(localPort);
        url.setPath(QStringLiteral("/articles/") + article.fileName);
        list.append(QJsonObject{{QStringLiteral("title"), article.title},
                                {QStringLiteral("urltitle"), url.toString(QUrl::FullyEncoded)}});
    }
    return {200, "application/json; charset=utf-8", QJsonDocument(list).toJson(QJsonDocument::Compact), {}};
}

SampleContentServer::Response SampleContentServer::file(const QString& decodedPath) const {
    Response notFound{404, "text/plain; charset=utf-8", errorBody(404), {}};
    // Only plain names below the content folder: no "..", no hidden files, no empty segments.
    const QStringList segments = decodedPath.mid(1).split(u'/');
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment.startsWith(u'.') || segment.contains(u'\\') || segment.contains(QChar(0)))
            return notFound;
    }
    const QString path = contentDir_ + u'/' + segments.join(u'/');
    const QFileInfo info(path);
    // Folders and missing paths both give 404.
    if (!info.isFile()) return notFound;
    // The link check applies only to paths on disk; resource paths start with ':'.
    if (!path.startsWith(u':')) {
        // A symbolic link inside the folder must not lead out of it.
        const QString root = QFileInfo(contentDir_).canonicalFilePath();
        // Comparing with a trailing '/' keeps a root "/srv/site" from accepting a resolved file
        // under "/srv/site2"; a root that can't be resolved yields 404 for every file.
        if (root.isEmpty() || !info.canonicalFilePath().startsWith(root + u'/')) return notFound;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return notFound;
    // The type is chosen from the requested name, not from the file contents.
    Response response{200, contentTypeFor(path), {}, {}};
    response.body = file.readAll();
    return response;
}
