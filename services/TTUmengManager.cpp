#include "TTUmengManager.h"

namespace {

Ref<NSString> setting(const QString& key) { return NSStr(NSBundle::mainBundle().stringForKey(key)); }

// The same key at registration and with every sheet.
Ref<NSString> shareServiceAppKey() { return setting(QStringLiteral("ShareServiceAppKey")); }

}  // namespace

void TTUmengManager::setUp() {
    ShareService::setAppKey(shareServiceAppKey());
    ShareService::setWXAppId(setting(QStringLiteral("WeChatAppId")), setting(QStringLiteral("WeChatAppSecret")),
                             nullptr);
}

void TTUmengManager::shareContentWithTitle(const Ref<NSString>& title, const Ref<NSString>& Url,
                                           const Ref<NSString>& shareText, const Ref<UIImage>& shareImage,
                                           const std::weak_ptr<ShareServiceDelegate>& delegate,
                                           const Ref<UIViewController>& inSheetView) {
    ShareService::shareData()->extConfig()->wechatSessionData()->setUrl(Url);
    ShareService::shareData()->extConfig()->wechatSessionData()->setTitle(title);
    auto targets = NSArray::arrayWithObjects({NSStr(ShareTargetWechatSession), NSStr(ShareTargetWechatTimeline)});
    ShareSheet::presentSnsIconSheetView(inSheetView, shareServiceAppKey(), shareText, shareImage, targets, delegate);
}
