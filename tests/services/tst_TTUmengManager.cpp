// The share wrapper over the real share service, with its sheet offscreen in a real window. The
// registration values are settings: the test sets its own and expects exactly those.

#include "DataFolder.h"
#include "ShareService.h"
#include "ShareSheet.h"
#include "TTUmengManager.h"
#include "UIImage.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "WechatStandIn.h"

#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

namespace {

const QString kAppKey = QStringLiteral("aaaabbbbccccddddeeeeffff");
const QString kWXAppId = QStringLiteral("wxfedcba9876543210");
const QString kWXSecret = QStringLiteral("00112233445566778899aabbccddeeff");

}  // namespace

class TTUmengManagerTest : public QObject {
    Q_OBJECT

private:
    DataFolder dataFolder_;
    WechatStandIn wechat_;  // WeChat "installed": a scheme handler in a throwaway freedesktop registry
    Ref<UIWindow> window_;
    Ref<UIViewController> screen_;

    QStringList targetsOnScreen() const {
        QStringList names;
        for (auto* button : window_->widget()->findChildren<QToolButton*>())
            if (button->objectName().startsWith(QStringLiteral("ShareTarget_")) && button->isVisible())
                names.append(button->objectName().mid(12));
        return names;
    }
    void choose(const QString& target) {
        auto* button = window_->widget()->findChild<QToolButton*>(QStringLiteral("ShareTarget_") + target);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void share(const QString& title, const QString& link, const std::weak_ptr<ShareServiceDelegate>& delegate = {}) {
        TTUmengManager::shareContentWithTitle(NSStr(title), NSStr(link), NSStr(QString::fromUtf8("分享文字")),
                                              UIImage::imageNamed(NSStr("Quorvel")), delegate, screen_);
    }

private slots:
    void initTestCase() {
        qputenv("QUORVEL_ShareServiceAppKey", kAppKey.toUtf8());
        qputenv("QUORVEL_WeChatAppId", kWXAppId.toUtf8());
        qputenv("QUORVEL_WeChatAppSecret", kWXSecret.toUtf8());
        NSBundle::mainBundle().reload();

        window_ = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        screen_ = std::make_shared<UIViewController>();
        window_->setRootViewController(screen_);
        window_->makeKeyAndVisible();

        TTUmengManager::setUp();
    }
    void init() { wechat_.opened.clear(); }

    void setUpRegistersTheSettingsWithoutADefaultLink() {
        QCOMPARE(describe(ShareService::registeredAppKey()), kAppKey);
        QCOMPARE(describe(ShareService::registeredWXAppId()), kWXAppId);
        const Ref<NSString> link = ShareService::registeredWXDefaultURL();
        QVERIFY(!link || link->length() == 0);
    }

    void aSharePassesTheKeyOfTheRegistration() {
        share(QStringLiteral("Quorvel"), QStringLiteral("https://example.com/app"));
        QVERIFY(ShareSheet::isSheetVisible());
        QCOMPARE(describe(ShareSheet::sheetAppKey()), describe(ShareService::registeredAppKey()));
        QCOMPARE(describe(ShareSheet::sheetAppKey()), kAppKey);
        choose(ShareTargetWechatTimeline);
    }

    void twoSharesInARowOfferTheSameTargetsWithTheirOwnLinkAndTitle() {
        share(QStringLiteral("First"), QStringLiteral("https://example.com/1"));
        QCOMPARE(targetsOnScreen(), QStringList({ShareTargetWechatSession, ShareTargetWechatTimeline}));
        choose(ShareTargetWechatSession);

        share(QString::fromUtf8("第二"), QStringLiteral("https://example.com/2?a=b&c=d"));
        QCOMPARE(targetsOnScreen(), QStringList({ShareTargetWechatSession, ShareTargetWechatTimeline}));
        choose(ShareTargetWechatSession);

        QCOMPARE(wechat_.opened.size(), 2);
        const QUrlQuery first(wechat_.opened[0]);
        const QUrlQuery second(wechat_.opened[1]);
        QCOMPARE(first.queryItemValue("title", QUrl::FullyDecoded), QStringLiteral("First"));
        QCOMPARE(first.queryItemValue("url", QUrl::FullyDecoded), QStringLiteral("https://example.com/1"));
        QCOMPARE(second.queryItemValue("title", QUrl::FullyDecoded), QString::fromUtf8("第二"));
        QCOMPARE(second.queryItemValue("url", QUrl::FullyDecoded), QStringLiteral("https://example.com/2?a=b&c=d"));
        QCOMPARE(second.queryItemValue("text", QUrl::FullyDecoded), QString::fromUtf8("分享文字"));
        // The link and title stay set on the shared share data until the next share.
        const auto chats = ShareService::shareData()->extConfig()->wechatSessionData();
        QCOMPARE(describe(chats->title()), QString::fromUtf8("第二"));
        QCOMPARE(describe(chats->url()), QStringLiteral("https://example.com/2?a=b&c=d"));
    }

    void aShareWithoutDelegatePresentsAndReturns() {
        share(QStringLiteral("Quorvel"), QStringLiteral("https://example.com/app"));
        QVERIFY(ShareSheet::isSheetVisible());
        choose(ShareTargetWechatSession);
        QCOMPARE(wechat_.opened.size(), 1);
        QVERIFY(ShareService::handleOpenURL(NSStr(kWXAppId + QStringLiteral("://platformId=wechat?errCode=0"))));
    }

    void aDelegateHearsTheOutcome() {
        struct Delegate : ShareServiceDelegate {
            std::vector<ShareResponseCode> codes;
            void shareServiceDidFinishWithResponse(const Ref<ShareResponse>& r) override {
                codes.push_back(r->responseCode());
            }
        };
        auto delegate = std::make_shared<Delegate>();
        share(QStringLiteral("Quorvel"), QStringLiteral("https://example.com/app"), delegate);
        choose(ShareTargetWechatSession);
        QVERIFY(ShareService::handleOpenURL(NSStr(kWXAppId + QStringLiteral("://platformId=wechat?errCode=-2"))));
        QCOMPARE(delegate->codes, std::vector<ShareResponseCode>{ShareResponseCode::Cancel});
    }
};

QTEST_MAIN(TTUmengManagerTest)
#include "tst_TTUmengManager.moc"
