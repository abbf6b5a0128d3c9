#include "LaunchServices.h"

#include "NSBundle.h"
#include "NSRunLoop.h"
#include "NSURL.h"
#include "UIApplication.h"
#include "UIWindow.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <deque>

namespace {

// One line each way: the client sends "OPEN <url>\n" or "SHOW\n"; the instance answers
// "YES\n" or "NO\n" once its delegate has answered.
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 15000;
constexpr int kIdleMs = 5000;

QString& launchURL() {
    static QString url;
    return url;
}

class InstanceServer : public QObject {
public:
    // Lives as long as the application object (a test may make a new one later).
    static InstanceServer& shared() {
        static QPointer<InstanceServer> server;
        if (!server) server = new InstanceServer(QCoreApplication::instance());
        return *server;
    }

    bool listen(const QString& path, QString* message) {
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (server_.listen(path)) return true;
        // Left behind by an instance that crashed: nobody answered on it, so it is dead.
        QLocalServer::removeServer(path);
        if (server_.listen(path)) return true;
        if (message) *message = server_.errorString();
        return false;
    }

    void close() {
        server_.close();
        for (auto& pending : pending_)
            if (pending.socket) pending.socket->abort();
        pending_.clear();
        handler_ = {};
        activate_ = {};
    }

    void setHandler(std::function<bool(const QString&)> handler, std::function<void()> activate) {
        handler_ = std::move(handler);
        activate_ = std::move(activate);
        deliverPending();
    }

private:
    struct Pending {
        QPointer<QLocalSocket> socket;
        QString url;  // empty: a request to show the window
    };

    explicit InstanceServer(QObject* parent) : QObject(parent) {
        QObject::connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::onNewConnection);
    }

    void onNewConnection() {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            auto* idle = new QTimer(socket);
            idle->setSingleShot(true);
            QObject::connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
            idle->start(kIdleMs);
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, this,
                             [this, socket, idle] { onReadyRead(socket, idle); });
            if (socket->bytesAvailable() > 0) onReadyRead(socket, idle);
        }
    }

    void onReadyRead(QLocalSocket* socket, QTimer* idle) {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > LaunchServices::kMaxURLBytes + 16) socket->abort();
            return;
        }
        const QByteArray line = socket->readLine(LaunchServices::kMaxURLBytes + 16).trimmed();
        QObject::disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        idle->stop();
        if (line == "SHOW") {
            pending_.push_back({socket, QString()});
        } else if (line.startsWith("OPEN ")) {
            pending_.push_back({socket, QString::fromUtf8(line.mid(5))});
        } else {
            socket->write("NO\n");
            socket->disconnectFromServer();
            return;
        }
        deliverPending();
    }

    void deliverPending() {
        if (!handler_) return;
        while (!pending_.empty()) {
            Pending next = std::move(pending_.front());
            pending_.pop_front();
            bool accepted = true;
            if (next.url.isEmpty()) {
                if (activate_) activate_();
            } else {
                accepted = handler_(next.url);
            }
            if (next.socket) {
                next.socket->write(accepted ? "YES\n" : "NO\n");
                next.socket->disconnectFromServer();
            }
        }
    }

    QLocalServer server_;
    std::function<bool(const QString&)> handler_;
    std::function<void()> activate_;
    std::deque<Pending> pending_;
};

}  // namespace

QString LaunchServices::urlFromArguments(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(u'-')) continue;
        const auto url = NSURL::URLWithString(argument);
        // A scheme of one letter would be a Windows drive; a path has none.
        if (url && url->scheme() && url->scheme()->length() > 1) return argument;
    }
    return {};
}

QString LaunchServices::instanceSocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = dataDirectory();
    // Several data folders (tests, a second profile) each get their own instance.
    const QByteArray key = QFileInfo(dataDirectory()).absoluteFilePath().toUtf8();
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return QDir(folder).filePath(QStringLiteral("quorvel-%1.sock").arg(QString::fromLatin1(digest)));
}

LaunchServices::Claim LaunchServices::claimSingleInstance(const QString& url, bool* accepted, QString* message) {
    if (accepted) *accepted = false;
    const QString path = instanceSocketPath();
    // Two starts at the same moment must not both become the instance.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000)) {
        if (message) *message = QStringLiteral("another start of the application holds %1.lock").arg(path);
        return Claim::Failed;
    }

    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(kConnectMs)) {
        lock.unlock();
        const QByteArray utf8 = url.toUtf8();
        if (utf8.contains('\n') || utf8.contains('\r') || utf8.size() > kMaxURLBytes) {
            if (message) *message = QStringLiteral("the URL is too long or contains a line break");
            return Claim::Failed;
        }
        socket.write(url.isEmpty() ? QByteArray("SHOW\n") : "OPEN " + utf8 + '\n');
        socket.flush();
        QByteArray answer;
        while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerMs)) answer += socket.readAll();
        answer += socket.readAll();
        if (!answer.contains('\n')) {
            if (message) *message = QStringLiteral("the running instance did not answer");
            return Claim::Failed;
        }
        if (accepted) *accepted = answer.trimmed() == "YES";
        return Claim::Handed;
    }

    QString error;
    if (!InstanceServer::shared().listen(path, &error) && message)
        *message = QStringLiteral("URLs cannot be handed to this instance (%1: %2)").arg(path, error);
    return Claim::Primary;
}

void LaunchServices::setURLHandler(std::function<bool(const QString&)> handler, std::function<void()> activate) {
    InstanceServer::shared().setHandler(std::move(handler), std::move(activate));
}

void LaunchServices::releaseSingleInstance() { InstanceServer::shared().close(); }

namespace {

// Hands url (empty: a request to come to the front) to the instance listening at path. Nothing
// when none listens there; else the exit status, the answer told on the console when it is no.
std::optional<int> handOver(const QString& path, const QString& url) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectMs)) return std::nullopt;
    const QByteArray utf8 = url.toUtf8();
    if (utf8.contains('\n') || utf8.contains('\r') || utf8.size() > LaunchServices::kMaxURLBytes) {
        std::fprintf(stderr, "Cannot hand over the URL: it is too long or contains a line break\n");
        return 1;
    }
    socket.write(url.isEmpty() ? QByteArray("SHOW\n") : "OPEN " + utf8 + '\n');
    socket.flush();
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerMs)) answer += socket.readAll();
    if (!answer.contains('\n')) {
        std::fprintf(stderr, "Cannot reach the running application: it did not answer\n");
        return 1;
    }
    if (answer.trimmed() == "YES") return 0;
    std::fprintf(stderr, "The running application did not take %s\n", qPrintable(url));
    return 1;
}

}  // namespace

std::optional<int> LaunchServices::handOverToRunningInstance(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc && argv[i]; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return handOver(instanceSocketPath(), urlFromArguments(arguments));
}

std::optional<int> LaunchServices::claimOrHandOver() {
    launchURL() = urlFromArguments(QCoreApplication::arguments());
    bool accepted = false;
    QString message;
    switch (claimSingleInstance(launchURL(), &accepted, &message)) {
        case Claim::Primary:
            if (!message.isEmpty()) qWarning("%s", qPrintable(message));
            return std::nullopt;
        case Claim::Handed:
            if (!launchURL().isEmpty() && !accepted)
                std::fprintf(stderr, "The running application did not take %s\n", qPrintable(launchURL()));
            return accepted ? 0 : 1;
        case Claim::Failed:
            std::fprintf(stderr, "Cannot reach the running application: %s\n", qPrintable(message));
            return 1;
    }
    return 1;
}

Ref<NSDictionary> LaunchServices::launchOptions() {
    const auto url = launchURL().isEmpty() ? nullptr : NSURL::URLWithString(launchURL());
    if (!url) return nullptr;
    return NSDictionary::dictionaryWithEntries({{UIApplicationLaunchOptionsURLKey, url}});
}

void LaunchServices::finishLaunching(const Ref<UIApplication>& application) {
    std::weak_ptr<NSObject> weakApplication = application;
    const auto open = [weakApplication](const QString& text) {
        const auto app = std::static_pointer_cast<UIApplication>(weakApplication.lock());
        const auto delegate = app ? app->delegate() : nullptr;
        const auto url = NSURL::URLWithString(text);
        // A text that is no URL never reaches the delegate, as the system delivers only URLs.
        if (!delegate || !url) return false;
        return delegate->applicationOpenURLSourceApplicationAnnotation(app, url, nullptr, nullptr);
    };
    const auto activate = [] {
        if (const auto window = UIWindow::keyWindow()) {
            window->widget()->show();
            window->widget()->raise();
            window->widget()->activateWindow();
        }
    };
    if (!launchURL().isEmpty()) open(launchURL());
    setURLHandler(open, activate);
}
