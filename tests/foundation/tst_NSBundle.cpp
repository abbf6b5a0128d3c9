#include "NSBundle.h"
#include "NSNumber.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_NSBundle : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        qputenv("QUORVEL_DATA_DIR", dir_.filePath(QStringLiteral("data")).toUtf8());
        qputenv("QUORVEL_SETTINGS_FILE", dir_.filePath(QStringLiteral("settings.plist")).toUtf8());
    }
    void cleanup() {
        QFile::remove(dir_.filePath(QStringLiteral("settings.plist")));
        qunsetenv("QUORVEL_ContentServerRoot");
        qunsetenv("QUORVEL_ScreenWidth");
        NSBundle::mainBundle().reload();
    }

    void packageSettings() {
        NSBundle::mainBundle().reload();
        QCOMPARE(NSBundle::mainBundle().stringForKey(QStringLiteral("CFBundleIdentifier")),
                 QStringLiteral("com.quorvel.app"));
        const auto width =
            as<NSNumber>(NSBundle::mainBundle().objectForInfoDictionaryKey(QStringLiteral("ScreenWidth")));
        QVERIFY(width);
        QCOMPARE(width->longLongValue(), 375);
        QVERIFY(!NSBundle::mainBundle().objectForInfoDictionaryKey(QStringLiteral("NoSuchKey")));
        QCOMPARE(NSBundle::mainBundle().stringForKey(QStringLiteral("NoSuchKey")), QString());
    }

    void layersOverride() {
        QFile file(dir_.filePath(QStringLiteral("settings.plist")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\"><dict>\n"
            "<key>ContentServerRoot</key><string>http://127.0.0.1:1/</string>\n"
            "<key>ScreenWidth</key><integer>320</integer>\n"
            "</dict></plist>");
        file.close();
        NSBundle::mainBundle().reload();
        QCOMPARE(NSBundle::mainBundle().stringForKey(QStringLiteral("ContentServerRoot")),
                 QStringLiteral("http://127.0.0.1:1/"));
        QCOMPARE(NSBundle::mainBundle().stringForKey(QStringLiteral("ScreenWidth")), QStringLiteral("320"));
        // The environment wins over the file, and a number stays a number.
        qputenv("QUORVEL_ScreenWidth", "414");
        qputenv("QUORVEL_ContentServerRoot", "http://127.0.0.1:2/");
        NSBundle::mainBundle().reload();
        const auto width =
            as<NSNumber>(NSBundle::mainBundle().objectForInfoDictionaryKey(QStringLiteral("ScreenWidth")));
        QVERIFY(width);
        QCOMPARE(width->longLongValue(), 414);
        QCOMPARE(NSBundle::mainBundle().stringForKey(QStringLiteral("ContentServerRoot")),
                 QStringLiteral("http://127.0.0.1:2/"));
        QVERIFY(!NSBundle::mainBundle().objectForInfoDictionaryKey(QStringLiteral("DATA_DIR")));
    }

    void resources() {
        QCOMPARE(NSBundle::mainBundle().pathForResource(QStringLiteral("Info"), QStringLiteral("plist")),
                 QStringLiteral(":/Info.plist"));
        QCOMPARE(NSBundle::mainBundle().pathForResource(QStringLiteral("missing"), QStringLiteral("png")), QString());
    }

    void dataDirectoryIsMade() {
        const QString data = dataDirectory();
        QCOMPARE(data, dir_.filePath(QStringLiteral("data")));
        QVERIFY(QFileInfo(data).isDir());
    }

    // The folder is worked out again whenever a variable it comes from changes, back and forth,
    // including back to a value it had before.
    void dataDirectoryFollowsTheEnvironment() {
        const QByteArray home = qgetenv("HOME");
        const QByteArray xdg = qgetenv("XDG_DATA_HOME");
        struct Step {
            const char* own;
            const char* xdg;
            const char* home;
            const char* expected;
        };
        const Step steps[] = {
            {"a", nullptr, nullptr, "a"},
            {"b", nullptr, nullptr, "b"},
            {"a", nullptr, nullptr, "a"},
            {nullptr, "x", nullptr, "x/quorvel"},
            {nullptr, "y", nullptr, "y/quorvel"},
            {nullptr, nullptr, "h", "h/.local/share/quorvel"},
            {nullptr, nullptr, "g", "g/.local/share/quorvel"},
            {nullptr, "x", nullptr, "x/quorvel"},
            {"a", "x", nullptr, "a"},
        };
        auto set = [this](const char* name, const char* value) {
            if (value)
                qputenv(name, dir_.filePath(QString::fromLatin1(value)).toUtf8());
            else
                qunsetenv(name);
        };
        for (const Step& step : steps) {
            set("QUORVEL_DATA_DIR", step.own);
            set("XDG_DATA_HOME", step.xdg);
            if (step.home) set("HOME", step.home);
            const QString expected = dir_.filePath(QString::fromLatin1(step.expected));
            QCOMPARE(dataDirectory(), expected);
            QVERIFY(QFileInfo(expected).isDir());
        }
        qputenv("HOME", home);
        if (xdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", xdg);
        qputenv("QUORVEL_DATA_DIR", dir_.filePath(QStringLiteral("data")).toUtf8());
        QCOMPARE(dataDirectory(), dir_.filePath(QStringLiteral("data")));
    }

    void bundleIdentifierFollowsTheLayers() {
        NSBundle::mainBundle().reload();
        QCOMPARE(NSBundle::mainBundle().bundleIdentifier(), QStringLiteral("com.quorvel.app"));
        qputenv("QUORVEL_CFBundleIdentifier", "com.example.other");
        NSBundle::mainBundle().reload();
        QCOMPARE(NSBundle::mainBundle().bundleIdentifier(), QStringLiteral("com.example.other"));
        qunsetenv("QUORVEL_CFBundleIdentifier");
        NSBundle::mainBundle().reload();
        QCOMPARE(NSBundle::mainBundle().bundleIdentifier(), QStringLiteral("com.quorvel.app"));
    }
};

QTEST_GUILESS_MAIN(tst_NSBundle)
#include "tst_NSBundle.moc"
