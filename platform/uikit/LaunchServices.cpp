#include "LaunchServices.h"

#include "NSBundle.h"
#include "NSRunLoop.h"
#include "NSURL.h"
#include "UIApplication.h"
#include "UIWindow.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // The socket lies in the private folder of the runtime folder, which no other user can
    // enter, so it is made there directly and then closed to others too. (Qt's own access
    // option makes it in a folder of its own first and removes that folder, a directory removal
    // that can wait for the kernel for milliseconds on a busy machine.)
    bool listen(const QString& path, QString* message) {
        bool listening = server_.listen(path);
        if (!listening) {
            // Left behind by an instance that crashed: nobody answered on it, so it is dead.
            QLocalServer::removeServer(path);
            listening = server_.listen(path);
        }
        if (!listening) {
            if (message) *message = server_.errorString();
            return false;
        }
        if (::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR | S_IXUSR) != 0) {
            if (message) *message = QStringLiteral("cannot make %1 private: %2").arg(path, qt_error_string(errno));
            server_.close();
            return false;
        }
        return true;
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

namespace {

// Makes path a folder that only this user can enter, or says why it cannot be one. A folder
// that others can enter or that another user owns would let them take the instance's place.
bool makePrivateFolder(const QString& path, QString* problem) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) return true;
    if (errno != EEXIST) {
        *problem = QStringLiteral("cannot make the folder %1: %2").arg(path, qt_error_string(errno));
        return false;
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        *problem = QStringLiteral("cannot look at %1: %2").arg(path, qt_error_string(errno));
        return false;
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        *problem = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *problem = QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(info.st_uid);
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        *problem = QStringLiteral("cannot make %1 private: %2").arg(path, qt_error_string(errno));
        return false;
    }
    return true;
}

QString userName() {
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QFile::decodeName(entry->pw_name);
    return QString::number(::geteuid());
}

// The start's mutual exclusion: an advisory flock() on the lock file, which the kernel lets go
// when the process ends, so a crashed start leaves nothing stale behind. The file carries the
// holder's details in QLockFile's layout, and QLockFile takes the same flock(), so either kind of
// holder keeps the other out. Unlike QLockFile it is never synced to disk: it marks a moment, and
// the durable write cost every start a disk flush of one to several milliseconds.
class InstanceLock {
public:
    enum class Result { Locked, Held, PermissionDenied, Unusable, Failed };

    explicit InstanceLock(QString path) : path_(std::move(path)), native_(QFile::encodeName(path_)) {}
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock() { unlock(); }

    // Tries for up to waitMs while another process holds the lock.
    Result tryLock(int waitMs) {
        const QDeadlineTimer deadline(waitMs);
        for (;;) {
            const int fd = ::open(native_.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                if (errno == EINTR) continue;
                if (errno == EACCES || errno == EPERM) return Result::PermissionDenied;
                struct stat info {};
                return ::lstat(native_.constData(), &info) == 0 ? Result::Unusable : Result::Failed;
            }
            int locked;
            do locked = ::flock(fd, LOCK_EX | LOCK_NB);
            while (locked != 0 && errno == EINTR);
            if (locked != 0) {
                const int error = errno;
                ::close(fd);
                if (error != EWOULDBLOCK) return Result::Failed;
                if (deadline.hasExpired()) return Result::Held;
                const qint64 remaining = deadline.remainingTime();
                QThread::msleep(static_cast<unsigned long>(remaining < 0 ? kPollMs : std::min(kPollMs, remaining)));
                continue;
            }
            // The holder before us may have removed the file between our open() and our flock():
            // then we hold a name no one else will find, and must try the file now at the path.
            struct stat held {
            }, atPath{};
            if (::fstat(fd, &held) != 0 || ::stat(native_.constData(), &atPath) != 0 || held.st_dev != atPath.st_dev ||
                held.st_ino != atPath.st_ino) {
                ::close(fd);
                continue;
            }
            fd_ = fd;
            if (!writeHolder()) {
                unlock();
                return Result::Failed;
            }
            return Result::Locked;
        }
    }

    bool isLocked() const { return fd_ >= 0; }

    // Removes the file while still holding it, so that no start takes a name about to vanish.
    void unlock() {
        if (fd_ < 0) return;
        // Emptied first: closing a removed file that still holds data makes the file system
        // free it there and then, which on a busy machine can wait for the kernel for
        // milliseconds; an empty one is let go at once. Should emptying fail, the file goes
        // all the same, only more slowly.
        [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
        ::unlink(native_.constData());
        ::close(fd_);
        fd_ = -1;
    }

private:
    static constexpr qint64 kPollMs = 20;

    bool writeHolder() {
        const QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
                                QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
                                QSysInfo::bootUniqueId() + '\n';
        if (::ftruncate(fd_, 0) != 0) return false;
        qsizetype written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(fd_, text.constData() + written, static_cast<size_t>(text.size() - written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            written += n;
        }
        return true;
    }

    QString path_;
    QByteArray native_;
    int fd_ = -1;
};

// The instance's name: several data folders (tests, a second profile) each get their own.
QString instanceName() {
    const QByteArray key = QFileInfo(dataDirectory()).absoluteFilePath().toUtf8();
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("instance-%1").arg(QString::fromLatin1(digest));
}

// Hands url (empty: a request to come to the front) to the instance listening at path. Nothing
// when none listens there; else Handed with its answer in *accepted, or Failed with *message.
// Once connected, the start's lock is let go: the answer may take long, and other starts need
// only to find the instance, not to wait for this one.
std::optional<LaunchServices::Claim> tellRunningInstance(const QString& path, const QString& url, bool* accepted,
                                                         QString* message, InstanceLock* lock = nullptr) {
    if (path.isEmpty()) return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectMs)) return std::nullopt;
    if (lock && lock->isLocked()) lock->unlock();
    const QByteArray utf8 = url.toUtf8();
    if (utf8.contains('\n') || utf8.contains('\r') || utf8.size() > LaunchServices::kMaxURLBytes) {
        *message = QStringLiteral(
            "Cannot hand the URL to the running application: it is too long or contains a "
            "line break");
        return LaunchServices::Claim::Failed;
    }
    socket.write(url.isEmpty() ? QByteArray("SHOW\n") : "OPEN " + utf8 + '\n');
    socket.flush();
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerMs)) answer += socket.readAll();
    if (!answer.contains('\n')) {
        *message = QStringLiteral("Cannot reach the running application: it did not answer");
        return LaunchServices::Claim::Failed;
    }
    *accepted = answer.trimmed() == "YES";
    return LaunchServices::Claim::Handed;
}

// The exit status of a start that did not become the instance, its reason told on the console.
int endOfHandOver(LaunchServices::Claim claim, bool accepted, const QString& message, const QString& url) {
    if (claim == LaunchServices::Claim::Failed) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return 1;
    }
    if (!url.isEmpty() && !accepted) std::fprintf(stderr, "The running application did not take %s\n", qPrintable(url));
    return accepted ? 0 : 1;
}

}  // namespace

QString LaunchServices::runtimeDirectory(QString* problem) {
    QString reason;
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Set to a folder that is not this user's (kept by sudo, for one), the variable is passed over.
    if (base.isEmpty() || !makePrivateFolder(base, &reason)) {
        base = QDir::tempPath() + QStringLiteral("/runtime-") + userName();
        if (!makePrivateFolder(base, &reason)) {
            if (problem) *problem = reason;
            return {};
        }
    }
    const QString folder = base + QStringLiteral("/quorvel");
    if (!makePrivateFolder(folder, &reason)) {
        if (problem) *problem = reason;
        return {};
    }
    return folder;
}

QString LaunchServices::instanceSocketPath() {
    const QString folder = runtimeDirectory();
    return folder.isEmpty() ? QString() : folder + u'/' + instanceName() + QStringLiteral(".sock");
}

QString LaunchServices::instanceLockPath() {
    const QString folder = runtimeDirectory();
    return folder.isEmpty() ? QString() : folder + u'/' + instanceName() + QStringLiteral(".lock");
}

LaunchServices::Claim LaunchServices::claimSingleInstance(const QString& url, bool* accepted, QString* message) {
    if (accepted) *accepted = false;
    QString problem;
    const QString folder = runtimeDirectory(&problem);
    if (folder.isEmpty()) {
        // Without a private folder there is no safe place for the lock and the socket: the
        // application still starts, unguarded.
        if (message)
            *message = QStringLiteral(
                           "no runtime folder (%1): another instance may start, and URLs from later "
                           "starts will not reach this one")
                           .arg(problem);
        return Claim::Primary;
    }
    const QString path = folder + u'/' + instanceName() + QStringLiteral(".sock");
    const QString lockPath = folder + u'/' + instanceName() + QStringLiteral(".lock");

    // Two starts at the same moment must not both become the instance.
    InstanceLock lock(lockPath);
    QString unguarded;
    switch (lock.tryLock(kLockWaitMs)) {
        case InstanceLock::Result::Locked:
            break;
        case InstanceLock::Result::Held: {
            qint64 pid = 0;
            QString host, application;
            if (QLockFile(lockPath).getLockInfo(&pid, &host, &application)) {
                if (message)
                    *message = QStringLiteral(
                                   "Another start of the application (process %1) has held %2 for more than %3 "
                                   "seconds; end it if it hangs")
                                   .arg(pid)
                                   .arg(lockPath)
                                   .arg(kLockWaitMs / 1000);
                return Claim::Failed;
            }
            unguarded = QStringLiteral("%1 exists but can neither be read nor removed").arg(lockPath);
            break;
        }
        case InstanceLock::Result::Unusable:
            unguarded = QStringLiteral("%1 exists but can neither be read nor removed").arg(lockPath);
            break;
        case InstanceLock::Result::PermissionDenied:
            unguarded = QStringLiteral("cannot make the lock file %1: permission denied").arg(lockPath);
            break;
        case InstanceLock::Result::Failed:
            unguarded = QStringLiteral("cannot make the lock file %1").arg(lockPath);
            break;
    }

    bool handedAccepted = false;
    QString handedMessage;
    if (const auto handed = tellRunningInstance(path, url, &handedAccepted, &handedMessage, &lock)) {
        if (accepted) *accepted = handedAccepted;
        if (message) *message = handedMessage;
        return *handed;
    }

    QString error;
    QStringList problems;
    if (!unguarded.isEmpty()) problems << unguarded + QStringLiteral(": another instance may start");
    if (!InstanceServer::shared().listen(path, &error))
        problems << QStringLiteral("URLs cannot be handed to this instance (%1: %2)").arg(path, error);
    if (message) *message = problems.join(QStringLiteral("; "));
    return Claim::Primary;
}

void LaunchServices::setURLHandler(std::function<bool(const QString&)> handler, std::function<void()> activate) {
    InstanceServer::shared().setHandler(std::move(handler), std::move(activate));
}

void LaunchServices::releaseSingleInstance() { InstanceServer::shared().close(); }

std::optional<int> LaunchServices::handOverToRunningInstance(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc && argv[i]; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const QString url = urlFromArguments(arguments);
    bool accepted = false;
    QString message;
    const auto handed = tellRunningInstance(instanceSocketPath(), url, &accepted, &message);
    if (!handed) return std::nullopt;
    return endOfHandOver(*handed, accepted, message, url);
}

std::optional<int> LaunchServices::claimOrHandOver() {
    launchURL() = urlFromArguments(QCoreApplication::arguments());
    bool accepted = false;
    QString message;
    const Claim claim = claimSingleInstance(launchURL(), &accepted, &message);
    if (claim != Claim::Primary) return endOfHandOver(claim, accepted, message, launchURL());
    if (!message.isEmpty()) qWarning("%s", qPrintable(message));
    return std::nullopt;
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
