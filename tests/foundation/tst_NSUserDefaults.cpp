#include "NSBundle.h"
#include "NSNull.h"
#include "NSNumber.h"
#include "NSPropertyListSerialization.h"
#include "NSUserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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

    void corruptFileIsSetAside() {
        {
            QFile file(defaults().filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<plist><dict><key>a</key>");
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("moved it to"));
        QVERIFY(!defaults().objectForKey(QStringLiteral("a")));
        QVERIFY(QFile::exists(defaults().filePath() + QStringLiteral(".corrupt")));
        defaults().setBool(true, QStringLiteral("AppHasLaunched"));
        defaults().resetForTesting();
        QVERIFY(defaults().boolForKey(QStringLiteral("AppHasLaunched")));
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
