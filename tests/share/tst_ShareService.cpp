// ShareService with real widgets offscreen: the sheet as an overlay in the window, the hand-off
// of a share to WeChat through a URL opened with the system, and WeChat's way back.
//
// "WeChat installed" is a handler for weixin: URLs in the freedesktop registry of a throwaway
// XDG folder; Qt's own URL-handler hook stands in for the program it would start, so the URL
// that leaves the application is caught here.

#include "DataFolder.h"
#include "ProgressIndicator.h"
#include "ShareService.h"
#include "UIImage.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "WechatStandIn.h"

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

namespace {

const QString kAppKey = QStringLiteral("0123456789abcdef01234567");
const QString kWXAppId = QStringLiteral("wx0123456789abcdef");
const QString kWXSecret = QStringLiteral("fedcba9876543210fedcba9876543210");

class RecordingDelegate : public ShareServiceDelegate {
public:
    void shareServiceDidFinishWithResponse(const Ref<ShareResponse>& response) override {
        responses.push_back(response);
    }
    std::vector<Ref<ShareResponse>> responses;
};

Ref<NSArray> bothTargets() {
    return NSArray::arrayWithObjects({NSStr(ShareTargetWechatSession), NSStr(ShareTargetWechatTimeline)});
}

}  // namespace

class ShareServiceTest : public QObject {
    Q_OBJECT

private:
    DataFolder dataFolder_;
    WechatStandIn wechat_;
    Ref<UIWindow> window_;
    Ref<UIViewController> screen_;

    QToolButton* targetButton(const QString& target) const {
        return window_->widget()->findChild<QToolButton*>(QStringLiteral("ShareTarget_") + target);
    }
    QPushButton* cancelButton() const {
        return window_->widget()->findChild<QPushButton*>(QStringLiteral("ShareCancel"));
    }
    QStringList targetsOnScreen() const {
        QStringList names;
        for (auto* button : window_->widget()->findChildren<QToolButton*>()) {
            if (button->objectName().startsWith(QStringLiteral("ShareTarget_")) && button->isVisible())
                names.append(button->objectName().mid(12));
        }
        return names;
    }
    void present(const std::weak_ptr<ShareServiceDelegate>& delegate, const QString& text = QStringLiteral("t"),
                 Ref<NSArray> targets = nullptr) {
        ShareService::presentSnsIconSheetView(screen_, NSStr(kAppKey), NSStr(text),
                                              UIImage::imageNamed(NSStr("Quorvel")), targets ? targets : bothTargets(),
                                              delegate);
    }

private slots:
    void initTestCase() {
        window_ = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        screen_ = std::make_shared<UIViewController>();
        window_->setRootViewController(screen_);
        window_->makeKeyAndVisible();
    }
    void init() {
        ShareService::setAppKey(NSStr(kAppKey));
        ShareService::setWXAppId(NSStr(kWXAppId), NSStr(kWXSecret), nullptr);
        wechat_.setInstalled(true);
        wechat_.opened.clear();
        ProgressIndicator::dismiss();
    }

    void shareDataIsOneObject() {
        QVERIFY(ShareService::shareData());
        QCOMPARE(ShareService::shareData(), ShareService::shareData());
        QCOMPARE(ShareService::shareData()->extConfig()->wechatSessionData(),
                 ShareService::shareData()->extConfig()->wechatSessionData());
    }

    void sheetIsAnOverlayWithTheTargetsInOrder() {
        auto delegate = std::make_shared<RecordingDelegate>();
        present(delegate, QStringLiteral("t"),
                NSArray::arrayWithObjects(
                    {NSStr(ShareTargetWechatTimeline), NSStr("sina"), NSStr(ShareTargetWechatSession)}));
        QVERIFY(ShareService::isSheetVisible());
        QCOMPARE(window_->overlays().size(), 1u);
        QCOMPARE(targetsOnScreen(), QStringList({ShareTargetWechatTimeline, ShareTargetWechatSession}));
        QCOMPARE(targetButton(ShareTargetWechatSession)->text(), QString::fromUtf8("微信好友"));
        QCOMPARE(targetButton(ShareTargetWechatTimeline)->text(), QString::fromUtf8("微信朋友圈"));
        QVERIFY(cancelButton());
        QCOMPARE(cancelButton()->text(), QString::fromUtf8("取消"));

        QTest::mouseClick(cancelButton(), Qt::LeftButton);
        QVERIFY(!ShareService::isSheetVisible());
        QTRY_COMPARE(window_->overlays().size(), 0u);
        QCOMPARE(delegate->responses.size(), 1u);
        QCOMPARE(delegate->responses[0]->responseCode(), ShareResponseCode::Cancel);
        QVERIFY(wechat_.opened.isEmpty());
    }

    void aTapOutsideThePanelCancels() {
        auto delegate = std::make_shared<RecordingDelegate>();
        present(delegate);
        QWidget* sheet = window_->overlays().front();
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 40));
        QVERIFY(!ShareService::isSheetVisible());
        QCOMPARE(delegate->responses.size(), 1u);
        QCOMPARE(delegate->responses[0]->responseCode(), ShareResponseCode::Cancel);
    }

    void chatsShareLeavesAsAWechatURL() {
        const QString text = QString::fromUtf8("快来加粉 & 赚钱 = 100% + more?");
        ShareService::shareData()->extConfig()->wechatSessionData()->setUrl(NSStr("https://example.com/app?id=1&x=2"));
        ShareService::shareData()->extConfig()->wechatSessionData()->setTitle(NSStr(QString::fromUtf8("Quorvel 标题")));
        auto delegate = std::make_shared<RecordingDelegate>();
        present(delegate, text);
        QTest::mouseClick(targetButton(ShareTargetWechatSession), Qt::LeftButton);
        QVERIFY(!ShareService::isSheetVisible());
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
        // The image travels as a PNG file; the secret does not travel at all.
        const QUrl image(query.queryItemValue("image", QUrl::FullyDecoded));
        QVERIFY(image.isLocalFile());
        QImage png;
        QVERIFY(png.load(image.toLocalFile(), "PNG"));
        QVERIFY(!png.isNull());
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
        present({}, QStringLiteral("moments text"));
        QTest::mouseClick(targetButton(ShareTargetWechatTimeline), Qt::LeftButton);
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
        present({}, QStringLiteral("moments text"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the share goes without its image: cannot write " +
                                                              QRegularExpression::escape(blocker.fileName()) +
                                                              "/data/Caches/ShareService/share-image.png: .+"));
        QTest::mouseClick(targetButton(ShareTargetWechatTimeline), Qt::LeftButton);
        qputenv("QUORVEL_DATA_DIR", before);
        QCOMPARE(wechat_.opened.size(), 1);
        const QUrlQuery query(wechat_.opened[0]);
        QCOMPARE(query.queryItemValue("text"), QStringLiteral("moments text"));
        QVERIFY(!query.hasQueryItem("image"));
    }

    void withoutWechatTheUserIsTold() {
        wechat_.setInstalled(false);
        auto delegate = std::make_shared<RecordingDelegate>();
        present(delegate);
        QTest::mouseClick(targetButton(ShareTargetWechatSession), Qt::LeftButton);
        QVERIFY(wechat_.opened.isEmpty());
        QCOMPARE(describe(ProgressIndicator::currentStatus()), QString::fromUtf8("您的设备未安装微信"));
        QCOMPARE(delegate->responses.size(), 1u);
        QCOMPARE(delegate->responses[0]->responseCode(), ShareResponseCode::NotInstalled);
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
        present(delegate);
        QTest::mouseClick(targetButton(ShareTargetWechatTimeline), Qt::LeftButton);
        QVERIFY(ShareService::handleOpenURL(NSStr(kWXAppId + "://platformId=wechat" + answer)));
        QCOMPARE(delegate->responses.size(), 1u);
        QCOMPARE(int(delegate->responses[0]->responseCode()), outcome);
        // A second answer finds nothing pending.
        QVERIFY(ShareService::handleOpenURL(NSStr(kWXAppId + "://platformId=wechat")));
        QCOMPARE(delegate->responses.size(), 1u);
    }

    void aDelegateThatIsGoneHearsNothing() {
        auto delegate = std::make_shared<RecordingDelegate>();
        present(delegate);
        QTest::mouseClick(targetButton(ShareTargetWechatSession), Qt::LeftButton);
        delegate.reset();
        QVERIFY(ShareService::handleOpenURL(NSStr(kWXAppId + "://platformId=wechat?errCode=0")));
    }

    void aNewSheetReplacesAnOpenOne() {
        auto first = std::make_shared<RecordingDelegate>();
        auto second = std::make_shared<RecordingDelegate>();
        present(first);
        present(second);
        QCOMPARE(first->responses.size(), 1u);
        QCOMPARE(first->responses[0]->responseCode(), ShareResponseCode::Cancel);
        QTRY_COMPARE(window_->overlays().size(), 1u);
        QTest::mouseClick(cancelButton(), Qt::LeftButton);
        QCOMPARE(second->responses.size(), 1u);
    }

    void withoutRegistrationOrWithAnotherKeyNothingIsShown() {
        auto delegate = std::make_shared<RecordingDelegate>();
        ShareService::presentSnsIconSheetView(screen_, NSStr("not-the-registered-key"), NSStr("t"), nullptr,
                                              bothTargets(), delegate);
        QVERIFY(!ShareService::isSheetVisible());
        QCOMPARE(delegate->responses.size(), 1u);
        QCOMPARE(delegate->responses[0]->responseCode(), ShareResponseCode::Failed);
        QCOMPARE(describe(ProgressIndicator::currentStatus()), QString::fromUtf8("分享失败"));

        ShareService::setAppKey(nullptr);
        present(delegate);
        QVERIFY(!ShareService::isSheetVisible());
        QCOMPARE(delegate->responses.size(), 2u);
    }
};

QTEST_MAIN(ShareServiceTest)
#include "tst_ShareService.moc"
