// The share service without a widget stack: the shared share data, the hand-off of a share to
// WeChat through a URL opened with the system, and WeChat's way back into the application.

#include "DataFolder.h"
#include "ShareService.h"
#include "WechatHandOff.h"
#include "WechatStandIn.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

const QString kAppKey = QStringLiteral("0123456789abcdef01234567");
const QString kWXAppId = QStringLiteral("wx0123456789abcdef");
const QString kWXSecret = QStringLiteral("fedcba9876543210fedcba9876543210");
// Not a real picture: the hand-off carries whatever bytes it is given.
const QByteArray kImage = QByteArray("\x89PNG\r\n\x1a\n-image-bytes", 20);

class RecordingDelegate : public ShareServiceDelegate {
public:
    void shareServiceDidFinishWithResponse(const Ref<ShareResponse>& response) override {
        responses.push_back(response);
    }
    std::vector<Ref<ShareResponse>> responses;
};

}  // namespace

class ShareServiceTest : public QObject {
    Q_OBJECT

private:
    DataFolder dataFolder_;
    WechatStandIn wechat_;

private slots:
    void init() {
        ShareService::setAppKey(NSStr(kAppKey));
        ShareService::setWXAppId(NSStr(kWXAppId), NSStr(kWXSecret), nullptr);
        wechat_.setInstalled(true);
        wechat_.opened.clear();
        // Nothing may stay pending from the test before.
        WechatHandOff::finish(QString());
    }

    void shareDataIsOneObject() {
        QVERIFY(ShareService::shareData());
        QCOMPARE(ShareService::shareData(), ShareService::shareData());
        QCOMPARE(ShareService::shareData()->extConfig()->wechatSessionData(),
                 ShareService::shareData()->extConfig()->wechatSessionData());
    }

    void chatsShareLeavesAsAWechatURL() {
        const QString text = QString::fromUtf8("快来加粉 & 赚钱 = 100% + more?");
        ShareService::shareData()->extConfig()->wechatSessionData()->setUrl(NSStr("https://example.com/app?id=1&x=2"));
        ShareService::shareData()->extConfig()->wechatSessionData()->setTitle(NSStr(QString::fromUtf8("Quorvel 标题")));
        auto delegate = std::make_shared<RecordingDelegate>();
        QVERIFY(WechatHandOff::send(ShareTargetWechatSession, text, kImage, delegate));
        QCOMPARE(wechat_.opened.size(), 1);
        const QUrl url = wechat_.opened[0];
        QCOMPARE(url.scheme(), QStringLiteral("weixin"));
        QCOMPARE(url.host(), QStringLiteral("app"));
        QCOMPARE(url.path(), QStringLiteral("/%1/sendreq/").arg(kWXAppId));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue("scene", QUrl::FullyDecoded), QStringLiteral("session"));
        QCOMPARE(query.queryItemValue("text", QUrl::FullyDecoded), text);
        QCOMPARE(query.queryItemValue("title", QUrl::FullyDecoded), QString::fromUtf8("Quorvel 标题"));
        QCOMPARE(query.queryItemValue("url", QUrl::FullyDecoded), QStringLiteral("https://example.com/app?id=1&x=2"));
        // The image travels as a file; the keys and the secret do not travel at all.
        const QUrl image(query.queryItemValue("image", QUrl::FullyDecoded));
        QVERIFY(image.isLocalFile());
        QFile file(image.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kImage);
        QVERIFY(!url.toString().contains(kWXSecret));
        QVERIFY(!url.toString().contains(kAppKey));
        QVERIFY(delegate->responses.empty());  // WeChat has not come back yet

        QVERIFY(ShareService::handleOpenURL(NSStr(kWXAppId + QStringLiteral("://platformId=wechat?errCode=0"))));
        QCOMPARE(delegate->responses.size(), 1u);
        QCOMPARE(delegate->responses[0]->responseCode(), ShareResponseCode::Success);
        QCOMPARE(delegate->responses[0]->target(), ShareTargetWechatSession);
    }

    void momentsShareCarriesTextAndImageOnly() {
        ShareService::shareData()->extConfig()->wechatSessionData()->setUrl(NSStr("https://example.com/chats-only"));
        QVERIFY(WechatHandOff::send(ShareTargetWechatTimeline, QStringLiteral("moments text"), kImage, {}));
        QCOMPARE(wechat_.opened.size(), 1);
        const QUrlQuery query(wechat_.opened[0]);
        QCOMPARE(query.queryItemValue("scene"), QStringLiteral("timeline"));
        QCOMPARE(query.queryItemValue("text"), QStringLiteral("moments text"));
        QVERIFY(!query.hasQueryItem("url"));
        QVERIFY(!query.hasQueryItem("title"));
        QVERIFY(query.hasQueryItem("image"));
    }

    // The image cannot be written into the data folder: the share goes without it, and the
    // console says where and why.
    void anUnwritableDataFolderDropsOnlyTheImage() {
        QTemporaryDir scratch;
        QFile blocker(scratch.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        const QByteArray before = qgetenv("QUORVEL_DATA_DIR");
        qputenv("QUORVEL_DATA_DIR", QFile::encodeName(blocker.fileName() + QStringLiteral("/data")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the share goes without its image: cannot write " +
                                                              QRegularExpression::escape(blocker.fileName()) +
                                                              "/data/Caches/ShareService/share-image.png: .+"));
        const bool sent = WechatHandOff::send(ShareTargetWechatTimeline, QStringLiteral("moments text"), kImage, {});
        qputenv("QUORVEL_DATA_DIR", before);
        QVERIFY(sent);
        QCOMPARE(wechat_.opened.size(), 1);
        const QUrlQuery query(wechat_.opened[0]);
        QCOMPARE(query.queryItemValue("text"), QStringLiteral("moments text"));
        QVERIFY(!query.hasQueryItem("image"));
    }

    void withoutWechatNothingLeavesAndTheDelegateHears() {
        wechat_.setInstalled(false);
        auto delegate = std::make_shared<RecordingDelegate>();
        QVERIFY(!WechatHandOff::send(ShareTargetWechatSession, QStringLiteral("t"), kImage, delegate));
        QVERIFY(wechat_.opened.isEmpty());
        QCOMPARE(delegate->responses.size(), 1u);
        QCOMPARE(delegate->responses[0]->responseCode(), ShareResponseCode::NotInstalled);
        QCOMPARE(delegate->responses[0]->message(), WechatNotInstalledMessage);
    }

    void aNewHandOffEndsAnUnansweredOne() {
        auto first = std::make_shared<RecordingDelegate>();
        auto second = std::make_shared<RecordingDelegate>();
        QVERIFY(WechatHandOff::send(ShareTargetWechatSession, QStringLiteral("1"), kImage, first));
        QVERIFY(WechatHandOff::send(ShareTargetWechatTimeline, QStringLiteral("2"), kImage, second));
        QCOMPARE(first->responses.size(), 1u);
        QCOMPARE(first->responses[0]->responseCode(), ShareResponseCode::Cancel);
        QVERIFY(ShareService::handleOpenURL(NSStr(kWXAppId + "://platformId=wechat?errCode=0")));
        QCOMPARE(first->responses.size(), 1u);
        QCOMPARE(second->responses.size(), 1u);
        QCOMPARE(second->responses[0]->target(), ShareTargetWechatTimeline);
    }

    void urlHandlerAnswersOnlyForTheWechatIdsScheme_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("handled");
        QTest::newRow("wechat id") << kWXAppId + "://platformId=wechat" << true;
        QTest::newRow("wechat id, other case") << kWXAppId.toUpper() + "://oauth?code=1" << true;
        QTest::newRow("web") << "https://example.com/" << false;
        QTest::newRow("weixin itself") << "weixin://app/x" << false;
        QTest::newRow("other id") << "wx1111111111111111://platformId=wechat" << false;
        QTest::newRow("id as host only") << "quorvel://" + kWXAppId << false;
        QTest::newRow("garbage") << "::::" << false;
        QTest::newRow("empty") << "" << false;
    }
    void urlHandlerAnswersOnlyForTheWechatIdsScheme() {
        QFETCH(QString, url);
        QFETCH(bool, handled);
        QCOMPARE(ShareService::handleOpenURL(NSStr(url)), handled);
    }

    void wechatsAnswerDecidesTheOutcome_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("outcome");
        QTest::newRow("sent") << "?errCode=0" << int(ShareResponseCode::Success);
        QTest::newRow("no code") << "" << int(ShareResponseCode::Success);
        QTest::newRow("cancelled") << "?errCode=-2" << int(ShareResponseCode::Cancel);
        QTest::newRow("failed") << "?errCode=-1&errStr=denied" << int(ShareResponseCode::Failed);
        QTest::newRow("unreadable code") << "?errCode=x" << int(ShareResponseCode::Failed);
    }
    void wechatsAnswerDecidesTheOutcome() {
        QFETCH(QString, answer);
        QFETCH(int, outcome);
        auto delegate = std::make_shared<RecordingDelegate>();
        QVERIFY(WechatHandOff::send(ShareTargetWechatTimeline, QStringLiteral("t"), kImage, delegate));
        QVERIFY(ShareService::handleOpenURL(NSStr(kWXAppId + "://platformId=wechat" + answer)));
        QCOMPARE(delegate->responses.size(), 1u);
        QCOMPARE(int(delegate->responses[0]->responseCode()), outcome);
        // A second answer finds nothing pending.
        QVERIFY(ShareService::handleOpenURL(NSStr(kWXAppId + "://platformId=wechat")));
        QCOMPARE(delegate->responses.size(), 1u);
    }

    void aDelegateThatIsGoneHearsNothing() {
        auto delegate = std::make_shared<RecordingDelegate>();
        QVERIFY(WechatHandOff::send(ShareTargetWechatSession, QStringLiteral("t"), kImage, delegate));
        delegate.reset();
        QVERIFY(ShareService::handleOpenURL(NSStr(kWXAppId + "://platformId=wechat?errCode=0")));
    }
};

QTEST_GUILESS_MAIN(ShareServiceTest)
#include "tst_ShareService.moc"
