#include "NSBundle.h"
#include "NSNull.h"
#include "NSNumber.h"
#include "NSPropertyListSerialization.h"
#include "NSUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/fsuid.h>
#include <unistd.h>

namespace {

// Root reads and writes every file whatever its mode. While one of these lives, this thread
// meets the file system as an ordinary user (nobody), so modes stop it as they stop a user.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() {
        if (::geteuid() != 0) return;
        ::setfsgid(65534);
        ::setfsuid(65534);
        switched_ = true;
    }
    ~AsOrdinaryUser() {
        if (!switched_) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    bool switched_ = false;
};

const QByteArray kStoredSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Logined</key><string>1</string>"
    "<key>UserInfo_userinfo</key><dict><key>account</key><string>a</string></dict></dict></plist>\n";

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class tst_NSUserDefaults : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dataDir_;

    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

    static Ref<NSDictionary> readFile() {
        QFile file(defaults().filePath());
        if (!file.open(QIODevice::ReadOnly)) return nullptr;
        return as<NSDictionary>(NSPropertyListSerialization::propertyListWithData(NSData::dataWithBytes(file.readAll()),
                                                                                  0, nullptr, nullptr));
    }

private slots:
    void init() {
        dataDir_ = std::make_unique<QTemporaryDir>();
        qputenv("QUORVEL_DATA_DIR", dataDir_->path().toUtf8());
        defaults().resetForTesting();
    }

    void fileLivesInDataDirectory() {
        QCOMPARE(defaults().filePath(), dataDir_->path() + QStringLiteral("/Preferences.plist"));
        QCOMPARE(dataDirectory(), dataDir_->path());
    }

    void valuesSurviveRelaunch() {
        auto info = NSMutableDictionary::dictionary();
        info->setObject(NSStr(QStringLiteral("张三")), QStringLiteral("account"));
        info->setObject(NSStr(QStringLiteral("p<&>w")), QStringLiteral("password"));
        defaults().setObject(info, QStringLiteral("UserInfo_userinfo"));
        defaults().setBool(true, QStringLiteral("AppHasLaunched"));
        defaults().setBool(false, QStringLiteral("Logined"));
        // Written already, without synchronize.
        const auto onDisk = readFile();
        QVERIFY(onDisk);
        QCOMPARE(onDisk->count(), 3u);

        defaults().resetForTesting();
        const auto back = defaults().dictionaryForKey(QStringLiteral("UserInfo_userinfo"));
        QVERIFY(back);
        QCOMPARE(describe(back->objectForKey(QStringLiteral("account"))), QStringLiteral("张三"));
        QCOMPARE(describe(back->objectForKey(QStringLiteral("password"))), QStringLiteral("p<&>w"));
        QVERIFY(defaults().boolForKey(QStringLiteral("AppHasLaunched")));
        QVERIFY(!defaults().boolForKey(QStringLiteral("Logined")));
        QVERIFY(as<NSNumber>(defaults().objectForKey(QStringLiteral("Logined")))->isBool());
        QVERIFY(!defaults().boolForKey(QStringLiteral("missing")));
        QVERIFY(!defaults().objectForKey(QStringLiteral("missing")));
        QVERIFY(defaults().synchronize());
    }

    void storesACopy() {
        auto info = NSMutableDictionary::dictionary();
        info->setObject(NSStr(QStringLiteral("a")), QStringLiteral("account"));
        defaults().setObject(info, QStringLiteral("k"));
        info->setObject(NSStr(QStringLiteral("b")), QStringLiteral("account"));
        const auto stored = defaults().dictionaryForKey(QStringLiteral("k"));
        QCOMPARE(describe(stored->objectForKey(QStringLiteral("account"))), QStringLiteral("a"));
        QVERIFY(!isKindOf<NSMutableDictionary>(stored));
    }

    void removesAndRefusesNonPropertyLists() {
        defaults().setObject(NSStr(QStringLiteral("v")), QStringLiteral("k"));
        defaults().setObject(nullptr, QStringLiteral("k"));
        QVERIFY(!defaults().objectForKey(QStringLiteral("k")));
        auto withNull = NSMutableDictionary::dictionary();
        withNull->setObject(NSNull::null(), QStringLiteral("x"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a property list"));
        defaults().setObject(withNull, QStringLiteral("bad"));
        QVERIFY(!defaults().objectForKey(QStringLiteral("bad")));
        defaults().setObject(NSNum(7), QStringLiteral("n"));
        defaults().removeObjectForKey(QStringLiteral("n"));
        defaults().resetForTesting();
        QVERIFY(!defaults().objectForKey(QStringLiteral("n")));
        QCOMPARE(defaults().stringForKey(QStringLiteral("n")), nullptr);
    }

    void damagedFilesAreMovedAsideAndKept_data() {
        QTest::addColumn<QByteArray>("damaged");
        QTest::newRow("cut in half") << kStoredSettings.left(kStoredSettings.size() / 2);
        QTest::newRow("random bytes") << QByteArray("\x8f\x00\xd3<plist\x01\xff garbage", 20);
        QTest::newRow("not a dictionary")
            << QByteArray("<plist version=\"1.0\"><array><string>x</string></array></plist>");
        QTest::newRow("empty") << QByteArray();
    }

    // The damaged file is kept beside an older damaged one, never written over, and the store
    // starts afresh.
    void damagedFilesAreMovedAsideAndKept() {
        QFETCH(QByteArray, damaged);
        const QString path = defaults().filePath();
        QVERIFY(writeFile(path + QStringLiteral(".corrupt"), "older"));
        QVERIFY(writeFile(path, damaged));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not a property list of settings; moved it to .*"
                                                              "Preferences.plist.corrupt-2$"));
        QVERIFY(!defaults().objectForKey(QStringLiteral("Logined")));
        QCOMPARE(contents(path + QStringLiteral(".corrupt")), QByteArray("older"));
        QCOMPARE(contents(path + QStringLiteral(".corrupt-2")), damaged);
        defaults().setBool(true, QStringLiteral("AppHasLaunched"));
        QVERIFY(defaults().synchronize());
        defaults().resetForTesting();
        QVERIFY(defaults().boolForKey(QStringLiteral("AppHasLaunched")));
        QCOMPARE(QDir(dataDir_->path()).entryList(QDir::Files).size(), 3);
    }

    void anUnreadableFileIsNeverWrittenOver_data() {
        QTest::addColumn<bool>("folderInItsPlace");
        QTest::newRow("no right to read it") << false;
        QTest::newRow("a folder in its place") << true;
    }

    void anUnreadableFileIsNeverWrittenOver() {
        QFETCH(bool, folderInItsPlace);
        const QString path = defaults().filePath();
        if (folderInItsPlace) {
            QVERIFY(QDir().mkdir(path));
        } else {
            // Writable but unreadable, in a folder anyone may write to: nothing but the store's own
            // care keeps a write from replacing it.
            QVERIFY(writeFile(path, kStoredSettings));
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner | QFile::WriteOther));
        }
        QVERIFY(QFile::setPermissions(dataDir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        {
            AsOrdinaryUser user;
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("Preferences.plist exists but cannot be read .*for this run only"));
            QVERIFY(!defaults().objectForKey(QStringLiteral("Logined")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not writing: .*Preferences.plist exists but"));
            defaults().setObject(NSStr(QStringLiteral("0")), QStringLiteral("Logined"));
            QCOMPARE(describe(defaults().objectForKey(QStringLiteral("Logined"))), QStringLiteral("0"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not writing: "));
            QVERIFY(!defaults().synchronize());
        }
        if (folderInItsPlace) {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            QCOMPARE(contents(path), kStoredSettings);
            // Readable again, it is all there.
            defaults().resetForTesting();
            QCOMPARE(describe(defaults().objectForKey(QStringLiteral("Logined"))), QStringLiteral("1"));
        }
        QCOMPARE(QDir(dataDir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
    }

    void writesIntoAnUnwritableFolderFail_data() {
        QTest::addColumn<QString>("layout");
        QTest::newRow("read-only folder") << QStringLiteral("read-only");
        QTest::newRow("a file in the folder's place") << QStringLiteral("file");
        QTest::newRow("inside a file") << QStringLiteral("inside a file");
    }

    // The value stays for the run; synchronize says no and the console says where and why.
    void writesIntoAnUnwritableFolderFail() {
        QFETCH(QString, layout);
        QString folder = dataDir_->path();
        if (layout == QStringLiteral("read-only")) {
            QVERIFY(writeFile(defaults().filePath(), kStoredSettings));
            QVERIFY(
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        } else {
            folder += QStringLiteral("/data");
            QVERIFY(writeFile(folder, "a file"));
            if (layout == QStringLiteral("inside a file")) folder += QStringLiteral("/quorvel");
            qputenv("QUORVEL_DATA_DIR", folder.toUtf8());
            defaults().resetForTesting();
        }
        {
            AsOrdinaryUser user;
            const bool stored = layout == QStringLiteral("read-only");
            QCOMPARE(describe(defaults().objectForKey(QStringLiteral("Logined"))),
                     stored ? QStringLiteral("1") : QStringLiteral("(null)"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write " + QRegularExpression::escape(folder) +
                                                                  "/Preferences.plist: .+"));
            defaults().setObject(NSStr(QStringLiteral("0")), QStringLiteral("Logined"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write .*Preferences.plist: .+"));
            QVERIFY(!defaults().synchronize());
            QCOMPARE(describe(defaults().objectForKey(QStringLiteral("Logined"))), QStringLiteral("0"));
        }
        if (layout == QStringLiteral("read-only")) {
            QCOMPARE(contents(defaults().filePath()), kStoredSettings);
            QVERIFY(QFile::setPermissions(dataDir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
    }

    void propertyListRoundTrip() {
        auto root = NSMutableDictionary::dictionary();
        root->setObject(NSNum(-3), QStringLiteral("int"));
        root->setObject(NSNumber::numberWithDouble(2.5), QStringLiteral("real"));
        root->setObject(NSNumber::numberWithBool(true), QStringLiteral("yes"));
        root->setObject(NSData::dataWithBytes(QByteArray("\x00\x01\xff", 3)), QStringLiteral("data"));
        root->setObject(NSDate::dateWithTimeIntervalSince1970(1700000000), QStringLiteral("date"));
        root->setObject(NSArray::arrayWithObjects({NSStr(QStringLiteral("x")), NSDictionary::dictionary()}),
                        QStringLiteral("list"));
        const auto data =
            NSPropertyListSerialization::dataWithPropertyList(root, NSPropertyListXMLFormat_v1_0, 0, nullptr);
        QVERIFY(data);
        QVERIFY(data->bytes().startsWith("<?xml"));
        const auto back = NSPropertyListSerialization::propertyListWithData(data, 0, nullptr, nullptr);
        QVERIFY(back);
        QVERIFY(back->isEqual(*root));
        // A character XML cannot carry is refused instead of written into a file no reader accepts.
        QVERIFY(!NSPropertyListSerialization::dataWithPropertyList(NSStr(QString(QChar(1))),
                                                                   NSPropertyListXMLFormat_v1_0, 0, nullptr));
        QVERIFY(
            !NSPropertyListSerialization::propertyListWithData(NSData::dataWithBytes("bplist00"), 0, nullptr, nullptr));
    }
};

QTEST_GUILESS_MAIN(tst_NSUserDefaults)
#include "tst_NSUserDefaults.moc"
