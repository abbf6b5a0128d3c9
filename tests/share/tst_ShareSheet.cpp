// The share sheet with real widgets offscreen: an overlay in the window with the targets in
// order, cancelled by its button, a tap outside or a newer sheet, and a chosen target handed
// to WeChat (the stand-in) with the image as a real PNG file.

#include "DataFolder.h"
#include "ProgressIndicator.h"
#include "ShareSheet.h"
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

class ShareSheetTest : public QObject {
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
        ShareSheet::presentSnsIconSheetView(screen_, NSStr(kAppKey), NSStr(text), UIImage::imageNamed(NSStr("Quorvel")),
                                            targets ? targets : bothTargets(), delegate);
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

    void sheetIsAnOverlayWithTheTargetsInOrder() {
        auto delegate = std::make_shared<RecordingDelegate>();
        present(delegate, QStringLiteral("t"),
                NSArray::arrayWithObjects(
                    {NSStr(ShareTargetWechatTimeline), NSStr("sina"), NSStr(ShareTargetWechatSession)}));
        QVERIFY(ShareSheet::isSheetVisible());
        QCOMPARE(window_->overlays().size(), 1u);
        QCOMPARE(targetsOnScreen(), QStringList({ShareTargetWechatTimeline, ShareTargetWechatSession}));
        QCOMPARE(targetButton(ShareTargetWechatSession)->text(), QString::fromUtf8("微信好友"));
        QCOMPARE(targetButton(ShareTargetWechatTimeline)->text(), QString::fromUtf8("微信朋友圈"));
        QVERIFY(cancelButton());
        QCOMPARE(cancelButton()->text(), QString::fromUtf8("取消"));

        QTest::mouseClick(cancelButton(), Qt::LeftButton);
        QVERIFY(!ShareSheet::isSheetVisible());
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
        QVERIFY(!ShareSheet::isSheetVisible());
        QCOMPARE(delegate->responses.size(), 1u);
        QCOMPARE(delegate->responses[0]->responseCode(), ShareResponseCode::Cancel);
    }

    void aChosenTargetIsHandedToWechat() {
        // What the URL carries is the hand-off's own matter; here: the choice, the sheet's text
        // and its image, made a real PNG file on the way.
        auto delegate = std::make_shared<RecordingDelegate>();
        present(delegate, QString::fromUtf8("快来加粉"));
        QTest::mouseClick(targetButton(ShareTargetWechatSession), Qt::LeftButton);
        QVERIFY(!ShareSheet::isSheetVisible());
        QCOMPARE(wechat_.opened.size(), 1);
        const QUrlQuery query(wechat_.opened[0]);
        QCOMPARE(query.queryItemValue("scene", QUrl::FullyDecoded), QStringLiteral("session"));
        QCOMPARE(query.queryItemValue("text", QUrl::FullyDecoded), QString::fromUtf8("快来加粉"));
        const QUrl image(query.queryItemValue("image", QUrl::FullyDecoded));
        QVERIFY(image.isLocalFile());
        QImage png;
        QVERIFY(png.load(image.toLocalFile(), "PNG"));
        QVERIFY(!png.isNull());
        QVERIFY(delegate->responses.empty());  // WeChat has not come back yet

        QVERIFY(ShareService::handleOpenURL(NSStr(kWXAppId + QStringLiteral("://platformId=wechat?errCode=0"))));
        QCOMPARE(delegate->responses.size(), 1u);
        QCOMPARE(delegate->responses[0]->responseCode(), ShareResponseCode::Success);
        QCOMPARE(delegate->responses[0]->target(), ShareTargetWechatSession);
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
        ShareSheet::presentSnsIconSheetView(screen_, NSStr("not-the-registered-key"), NSStr("t"), nullptr,
                                            bothTargets(), delegate);
        QVERIFY(!ShareSheet::isSheetVisible());
        QCOMPARE(delegate->responses.size(), 1u);
        QCOMPARE(delegate->responses[0]->responseCode(), ShareResponseCode::Failed);
        QCOMPARE(describe(ProgressIndicator::currentStatus()), QString::fromUtf8("分享失败"));

        ShareService::setAppKey(nullptr);
        present(delegate);
        QVERIFY(!ShareSheet::isSheetVisible());
        QCOMPARE(delegate->responses.size(), 2u);
    }
};

QTEST_MAIN(ShareSheetTest)
#include "tst_ShareSheet.moc"
