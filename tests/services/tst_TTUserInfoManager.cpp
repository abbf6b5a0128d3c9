// The user-info store across relaunches: every launch is a new process of this test program on
// the same data folder, running a few store operations and printing what the store answers.
// The password goes to a real secret store (GNOME Keyring on a private D-Bus bus).

#include "NSJSONSerialization.h"
#include "TTUserInfoManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

const QString kChildMode = QStringLiteral("--launch");
const QString kPassword = QString::fromUtf8("S3cr3t-密码-pw");

QJsonValue toJson(const id& value) {
    if (!value) return QJsonValue(QJsonValue::Undefined);
    if (isKindOf<NSNull>(value)) return QJsonValue(QJsonValue::Null);
    if (auto s = as<NSString>(value)) return s->qString();
    if (auto n = as<NSNumber>(value)) return n->doubleValue();
    if (auto d = as<NSDictionary>(value)) {
        QJsonObject o;
        for (const auto& [k, v] : d->entries()) o.insert(describe(k), toJson(v));
        return o;
    }
    if (auto a = as<NSArray>(value)) {
        QJsonArray list;
        for (const auto& v : a->items()) list.append(toJson(v));
        return list;
    }
    return describe(value);
}

QJsonValue textOrNil(const Ref<NSString>& s) {
    return s ? QJsonValue(s->qString()) : QJsonValue(QStringLiteral("(nil)"));
}

QString fileIdentity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("absent");
    return QStringLiteral("%1/%2/%3.%4").arg(st.st_ino).arg(st.st_size).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

// One launch: runs the steps given on the command line, printing one JSON line per "print".
int runLaunch(const QStringList& steps) {
    Ref<NSMutableDictionary> lastGiven;
    for (const QString& step : steps) {
        const qsizetype colon = step.indexOf(u':');
        const QString op = colon < 0 ? step : step.left(colon);
        const QString arg = colon < 0 ? QString() : step.mid(colon + 1);
        const bool nil = arg == QStringLiteral("nil");
        if (op == "setAccount") {
            TTUserInfoManager::setAccount(nil ? nullptr : NSStr(arg));
        } else if (op == "setPassword") {
            TTUserInfoManager::setPassword(nil ? nullptr : NSStr(arg));
        } else if (op == "setUserInfo") {
            lastGiven = nil ? nullptr
                            : as<NSMutableDictionary>(NSJSONSerialization::JSONObjectWithData(
                                  arg.toUtf8(), NSJSONReadingMutableContainers, nullptr));
            TTUserInfoManager::setUserInfo(lastGiven);
        } else if (op == "mutate") {
            const QStringList kv = arg.split(u'=');
            lastGiven->setObject(NSStr(kv.value(1)), kv.value(0));
        } else if (op == "setAppHasLaunched") {
            TTUserInfoManager::setAppHasLaunched(arg == "1");
        } else if (op == "setLogined") {
            TTUserInfoManager::setLogined(arg == "1");
        } else if (op == "asOrdinaryUser") {
            // Root writes into any folder whatever its mode; from here on this thread meets the
            // file system as nobody, so a read-only folder stops it as it stops a user.
            if (::geteuid() == 0) {
                ::setfsgid(65534);
                ::setfsuid(65534);
            }
        } else if (op == "file") {
            std::printf("%s\n", qPrintable(fileIdentity(NSUserDefaults::standardUserDefaults().filePath())));
        } else if (op == "print") {
            QJsonObject state;
            const Ref<NSDictionary> info = TTUserInfoManager::userInfo();
            state.insert("userInfo", info ? toJson(info) : QJsonValue(QStringLiteral("(nil)")));
            state.insert("isGiven", bool(lastGiven) && info == lastGiven);
            state.insert("account", textOrNil(TTUserInfoManager::account()));
            state.insert("password", textOrNil(TTUserInfoManager::password()));
            state.insert("appHasLaunched", TTUserInfoManager::appHasLaunched());
            state.insert("logined", TTUserInfoManager::logined());
            std::printf("%s\n", QJsonDocument(state).toJson(QJsonDocument::Compact).constData());
        } else {
            std::fprintf(stderr, "unknown step %s\n", qPrintable(step));
            return 2;
        }
    }
    return 0;
}

// User defaults as an older version wrote them, the password in the clear.
const char kLegacyPreferences[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>UserInfo_userinfo</key>\n"
    "\t<dict>\n"
    "\t\t<key>account</key>\n"
    "\t\t<string>old</string>\n"
    "\t\t<key>password</key>\n"
    "\t\t<string>legacy-pw</string>\n"
    "\t</dict>\n"
    "</dict>\n"
    "</plist>\n";

QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }

}  // namespace

class TTUserInfoManagerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dataDir_;
    bool withoutSecretStore_ = false;

    QString preferencesPath() const { return dataDir_->filePath(QStringLiteral("Preferences.plist")); }
    QByteArray preferences() const {
        QFile file(preferencesPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts the program anew on the test's data folder; its printed lines (its console in *errors).
    QList<QByteArray> launch(const QStringList& steps, QByteArray* errorsOut = nullptr) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_DATA_DIR"), dataDir_->path());
        if (withoutSecretStore_)
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/quorvel"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList{kChildMode} + steps);
        if (!child.waitForFinished(30000)) return {"timeout"};
        const QByteArray errors = child.readAllStandardError();
        if (errorsOut) *errorsOut = errors;
        if (child.exitCode() != 0) qWarning("launch failed: %s", errors.constData());
        QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    QJsonObject state(const QList<QByteArray>& lines, int index = -1) {
        return QJsonDocument::fromJson(index < 0 ? lines.value(lines.size() - 1) : lines.value(index)).object();
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"),
                 "run through scripts/secret-store-session.sh (ctest does)");
    }
    void init() {
        dataDir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dataDir_->isValid());
        withoutSecretStore_ = false;
    }

    void beforeAnythingIsStored() {
        const QJsonObject s = state(launch({"print"}));
        QCOMPARE(s["userInfo"].toString(), QStringLiteral("(nil)"));
        QCOMPARE(s["account"].toString(), QStringLiteral("(nil)"));
        QCOMPARE(s["password"].toString(), QStringLiteral("(nil)"));
        QCOMPARE(s["appHasLaunched"].toBool(), false);
        QCOMPARE(s["logined"].toBool(), false);
    }

    void accountFirstMakesADictionaryOfItsOwn() {
        QJsonObject s = state(launch({"setAccount:alice", "print"}));
        QCOMPARE(s["userInfo"].toObject(), obj(R"({"account":"alice"})"));
        QCOMPARE(s["account"].toString(), QStringLiteral("alice"));
        QCOMPARE(s["password"].toString(), QString());  // a dictionary without the key
        s = state(launch({"print"}));
        QCOMPARE(s["userInfo"].toObject(), obj(R"({"account":"alice"})"));
    }

    void passwordSurvivesARelaunchOutsideTheDefaultsFile() {
        const QString given = QStringLiteral(R"(setUserInfo:{"account":"a","password":"old-pw","extra":7})");
        QJsonObject s = state(launch({given, "setAccount:bob", "setPassword:" + kPassword, "print"}));
        QCOMPARE(s["account"].toString(), QStringLiteral("bob"));
        QCOMPARE(s["password"].toString(), kPassword);
        QCOMPARE(s["userInfo"].toObject()["extra"].toDouble(), 7.0);

        QVERIFY(!preferences().isEmpty());
        QVERIFY(preferences().contains("bob"));
        QVERIFY(!preferences().contains(kPassword.toUtf8()));
        QVERIFY(!preferences().contains("old-pw"));
        QVERIFY(!preferences().contains("password"));

        s = state(launch({"print"}));
        QCOMPARE(s["account"].toString(), QStringLiteral("bob"));
        QCOMPARE(s["password"].toString(), kPassword);
        QCOMPARE(s["userInfo"].toObject(), QJsonObject({{"account", "bob"}, {"password", kPassword}, {"extra", 7}}));

        // setAccount keeps the password, setPassword keeps the account.
        s = state(launch({"setAccount:carol", "print"}));
        QCOMPARE(s["password"].toString(), kPassword);
        s = state(launch({"setPassword:second", "print"}));
        QCOMPARE(s["account"].toString(), QStringLiteral("carol"));
        s = state(launch({"print"}));
        QCOMPARE(s["password"].toString(), QStringLiteral("second"));
        QVERIFY(!preferences().contains("second"));
    }

    void userInfoWithoutAPasswordDropsTheStoredOne() {
        launch({"setPassword:" + kPassword});
        QJsonObject s = state(launch({R"(setUserInfo:{"account":"x"})", "print"}));
        QCOMPARE(s["password"].toString(), QString());
        s = state(launch({"print"}));
        QCOMPARE(s["userInfo"].toObject(), obj(R"({"account":"x"})"));
        QCOMPARE(s["password"].toString(), QString());
    }

    void nullsStayInMemoryAndAreStoredEmpty() {
        QJsonObject s = state(launch({R"(setUserInfo:{"account":null,"n":1,"password":null})", "print"}));
        QVERIFY(s["isGiven"].toBool());
        QCOMPARE(s["userInfo"].toObject()["account"], QJsonValue(QJsonValue::Null));
        QCOMPARE(s["account"].toString(), QString());
        QCOMPARE(s["password"].toString(), QString());
        s = state(launch({"print"}));
        QCOMPARE(s["userInfo"].toObject(), obj(R"({"account":"","n":1,"password":""})"));
        QCOMPARE(s["account"].toString(), QString());
    }

    void changesToTheGivenDictionaryAreSeenButNotStored() {
        const QList<QByteArray> lines =
            launch({R"(setUserInfo:{"account":"a"})", "mutate:account=z", "print", "setPassword:p", "print"});
        QCOMPARE(lines.size(), 2);
        QCOMPARE(state(lines, 0)["account"].toString(), QStringLiteral("z"));
        QCOMPARE(state(lines, 1)["account"].toString(), QStringLiteral("a"));
        QCOMPARE(state(lines, 1)["password"].toString(), QStringLiteral("p"));
        QCOMPARE(state(launch({"print"}))["account"].toString(), QStringLiteral("a"));
    }

    void missingArgumentsWriteNothing() {
        launch({"setAccount:a"});
        const QList<QByteArray> lines =
            launch({"print", "file", "setUserInfo:nil", "setAccount:nil", "setPassword:nil", "file", "print"});
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], lines[2]);  // the same file: not rewritten, not replaced
        QCOMPARE(state(lines, 3)["account"].toString(), QStringLiteral("a"));
    }

    void flagsAreTextsAndLeaveTheUserInfoAlone() {
        QJsonObject s = state(launch({"setAppHasLaunched:1", "setLogined:1", "print"}));
        QCOMPARE(s["appHasLaunched"].toBool(), true);
        QCOMPARE(s["logined"].toBool(), true);
        QCOMPARE(s["userInfo"].toString(), QStringLiteral("(nil)"));
        QVERIFY(preferences().contains("<key>AppHasLaunched</key>"));
        QVERIFY(preferences().contains("<string>1</string>"));
        QVERIFY(!preferences().contains("UserInfo_userinfo"));

        s = state(launch({"setAppHasLaunched:0", "print"}));
        QCOMPARE(s["appHasLaunched"].toBool(), false);
        QCOMPARE(s["logined"].toBool(), true);
        QVERIFY(preferences().contains("<string>0</string>"));

        launch({"setAccount:a"});
        s = state(launch({"print"}));
        QCOMPARE(s["appHasLaunched"].toBool(), false);
        QCOMPARE(s["logined"].toBool(), true);
        QCOMPARE(s["userInfo"].toObject(), obj(R"({"account":"a"})"));
    }

    void aRelaunchWritesTheStoredDictionaryBackUnchanged() {
        launch({R"(setUserInfo:{"account":"a","list":[1,"x"],"inner":{"k":"v"}})"});
        const QByteArray before = preferences();
        const QList<QByteArray> lines = launch({"file", "print", "file"});
        QCOMPARE(state(lines, 1)["userInfo"].toObject(), obj(R"({"account":"a","list":[1,"x"],"inner":{"k":"v"}})"));
        QVERIFY(lines[0] != lines[2]);  // written back at the first use
        QCOMPARE(preferences(), before);
    }

    void withoutASecretStoreThePasswordLastsOneRun() {
        withoutSecretStore_ = true;
        QJsonObject s = state(launch({"setAccount:a", "setPassword:" + kPassword, "setAccount:b", "print"}));
        QCOMPARE(s["account"].toString(), QStringLiteral("b"));
        QCOMPARE(s["password"].toString(), kPassword);
        QVERIFY(!preferences().contains(kPassword.toUtf8()));
        QVERIFY(!preferences().contains("password"));
        s = state(launch({"print"}));
        QCOMPARE(s["account"].toString(), QStringLiteral("b"));
        QCOMPARE(s["password"].toString(), QString());
        // Nothing else in the data folder holds it either.
        for (const QFileInfo& file : QDir(dataDir_->path()).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile f(file.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains(kPassword.toUtf8()), qPrintable(file.fileName()));
        }
    }

    // A read-only data folder: the run sees its changes, the console says they were not saved, and
    // neither the defaults file nor the secret store changes (the password stays with its account).
    void aFailedSaveChangesNothingStored() {
        launch({"setAccount:a", "setPassword:" + kPassword, "setLogined:1"});
        const QByteArray before = preferences();
        QVERIFY(QFile::setPermissions(dataDir_->path(),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        QByteArray errors;
        const QJsonObject s =
            state(launch({"asOrdinaryUser", R"(setUserInfo:{"account":"b"})", "setLogined:0", "print"}, &errors));
        QVERIFY(QFile::setPermissions(dataDir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(s["account"].toString(), QStringLiteral("b"));
        QCOMPARE(s["password"].toString(), QString());
        QCOMPARE(s["logined"].toBool(), false);
        QVERIFY2(errors.contains("cannot write " + preferencesPath().toUtf8()), errors.constData());
        QVERIFY2(errors.contains("the user info could not be saved"), errors.constData());
        QVERIFY2(errors.contains("\"Logined\" could not be saved"), errors.constData());
        QCOMPARE(preferences(), before);
        const QJsonObject after = state(launch({"print"}));
        QCOMPARE(after["account"].toString(), QStringLiteral("a"));
        QCOMPARE(after["password"].toString(), kPassword);
        QCOMPARE(after["logined"].toBool(), true);
    }

    void aPasswordLeftInTheDefaultsFileMovesToTheSecretStore() {
        QFile file(preferencesPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kLegacyPreferences);
        file.close();
        QJsonObject s = state(launch({"print"}));
        QCOMPARE(s["password"].toString(), QStringLiteral("legacy-pw"));
        QVERIFY(!preferences().contains("legacy-pw"));
        s = state(launch({"print"}));
        QCOMPARE(s["account"].toString(), QStringLiteral("old"));
        QCOMPARE(s["password"].toString(), QStringLiteral("legacy-pw"));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == kChildMode) return runLaunch(args.mid(2));
    TTUserInfoManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TTUserInfoManager.moc"
