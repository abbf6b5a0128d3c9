// The whole application started on a data folder it cannot write: it shows its home screen with
// the articles, and it is the one instance of that folder, which a real second start of the
// program finds and hands over to.
//
// A read-only mount stops even root; the program unshares its mount namespace before anything
// else so that it can mount one of its own, and that case is skipped where that is not allowed.

#include "AppDelegate.h"
#include "LaunchServices.h"
#include "MainViewController.h"
#include "SampleContentServer.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

namespace {

// Why this process cannot mount a folder read-only; empty when it can.
QString& mountProblem() {
    static QString problem;
    return problem;
}

void enterOwnMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        mountProblem() =
            QStringLiteral("no mount namespace of its own (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Nothing mounted here may reach the rest of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        mountProblem() =
            QStringLiteral("cannot make mounts private (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

bool mountReadOnly(const QString& folder, QString* problem) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        *problem = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

Ref<AppDelegate> appDelegate() {
    return std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate());
}

}  // namespace

class TestUnwritableDataFolder : public QObject {
    Q_OBJECT

    SampleContentServer content_;
    QTemporaryDir temporary_;
    std::unique_ptr<QTemporaryDir> scratch_;
    QString mounted_;

private slots:
    void initTestCase() {
        QVERIFY(content_.listen());
        qputenv("QUORVEL_ContentServerRoot", content_.rootUrl().toString().toUtf8());
        // As in a session without XDG_RUNTIME_DIR (a container, su): the instance must then find
        // a place of its own under the temporary folder, here a private one.
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(temporary_.path()));
        NSBundle::mainBundle().reload();
        UIView::setAnimationsEnabled(false);
    }

    void init() { scratch_ = std::make_unique<QTemporaryDir>(); }

    void cleanup() {
        LaunchServices::releaseSingleInstance();
        UIApplication::sharedApplication()->setDelegate(nullptr);
        if (!mounted_.isEmpty()) ::umount2(QFile::encodeName(mounted_).constData(), MNT_DETACH);
        mounted_.clear();
    }

    void startsAndShowsTheHomeScreen_data() {
        QTest::addColumn<QString>("layout");
        QTest::newRow("inside a file") << QStringLiteral("inside a file");
        QTest::newRow("a file in its place") << QStringLiteral("file");
        QTest::newRow("read-only mount") << QStringLiteral("read-only");
    }

    void startsAndShowsTheHomeScreen() {
        QFETCH(QString, layout);
        QString folder = scratch_->filePath(QStringLiteral("data"));
        if (layout == QStringLiteral("read-only")) {
            if (!mountProblem().isEmpty()) QSKIP(qPrintable(mountProblem()));
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(writeFile(folder + QStringLiteral("/Preferences.plist"),
                              "<plist version=\"1.0\"><dict><key>Logined</key><string>1</string></dict></plist>"));
            QString problem;
            if (!mountReadOnly(folder, &problem)) QSKIP(qPrintable(QStringLiteral("cannot mount: ") + problem));
            mounted_ = folder;
            QVERIFY(!writeFile(folder + QStringLiteral("/probe"), "x"));
        } else {
            QVERIFY(writeFile(folder, "not a folder"));
            if (layout == QStringLiteral("inside a file")) folder += QStringLiteral("/quorvel");
        }
        qputenv("QUORVEL_DATA_DIR", QFile::encodeName(folder));

        static char name[] = "quorvel";
        static char* argv[] = {name, nullptr};
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCOMPARE(UIApplicationMain(1, argv, nullptr, NSStringFromClass<AppDelegate>()), 0);
        const auto window = appDelegate()->window();
        QVERIFY(window && window->isKeyWindow() && window->widget()->isVisible());
        const auto navigation = std::dynamic_pointer_cast<UINavigationController>(window->rootViewController());
        const auto home = std::dynamic_pointer_cast<MainViewController>(navigation->viewControllers().front());
        QVERIFY(home && home->isViewLoaded());
        QTRY_COMPARE_WITH_TIMEOUT(home->collectionView()->numberOfItemsInSection(1),
                                  NSInteger(content_.articles().size() - 1), 20000);

        // A second start of the program finds this instance and asks it to come to the front.
        QProcess second;
        QSignalSpy finished(&second, &QProcess::finished);
        second.start(QStringLiteral(QUORVEL_EXECUTABLE), QStringList());
        QVERIFY(finished.wait(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }
};

int main(int argc, char** argv) {
    // Before any thread starts: a namespace is the whole process's only when it has one thread.
    enterOwnMountNamespace();
    QApplication app(argc, argv);
    TestUnwritableDataFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_UnwritableDataFolder.moc"
