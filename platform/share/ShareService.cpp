#include "ShareService.h"

#include "WechatHandOff.h"

namespace {

struct Registration {
    Ref<NSString> appKey;
    Ref<NSString> wxAppId;
    Ref<NSString> wxAppSecret;  // kept for the registration; never sent, shown or logged
    Ref<NSString> wxDefaultURL;
};

Registration& registration() {
    static Registration r;
    return r;
}

}  // namespace

void ShareService::setAppKey(const Ref<NSString>& appKey) { registration().appKey = appKey; }

void ShareService::setWXAppId(const Ref<NSString>& appId, const Ref<NSString>& appSecret, const Ref<NSString>& url) {
    registration().wxAppId = appId;
    registration().wxAppSecret = appSecret;
    registration().wxDefaultURL = url;
}

Ref<ShareData> ShareService::shareData() {
    static const Ref<ShareData> data = std::make_shared<ShareData>();
    return data;
}

bool ShareService::handleOpenURL(const Ref<NSString>& url) {
    // WeChat answers with URLs like "wx…://platformId=wechat?errCode=0", whose "host" is no host
    // name, so the scheme and the query are taken from the text rather than from a parsed QUrl.
    const QString appId = registration().wxAppId ? registration().wxAppId->qString() : QString();
    const QString whole = url ? url->qString() : QString();
    const qsizetype colon = whole.indexOf(u':');
    if (appId.isEmpty() || colon <= 0 || whole.left(colon).compare(appId, Qt::CaseInsensitive) != 0) return false;
    const qsizetype question = whole.indexOf(u'?', colon);
    WechatHandOff::finish(question < 0 ? QString() : whole.mid(question + 1));
    return true;
}

Ref<NSString> ShareService::registeredAppKey() { return registration().appKey; }
Ref<NSString> ShareService::registeredWXAppId() { return registration().wxAppId; }
Ref<NSString> ShareService::registeredWXDefaultURL() { return registration().wxDefaultURL; }

void ShareService::tellDelegate(const std::weak_ptr<ShareServiceDelegate>& delegate, ShareResponseCode code,
                                const QString& target, const QString& message) {
    if (auto d = delegate.lock())
        d->shareServiceDidFinishWithResponse(std::make_shared<ShareResponse>(code, target, message));
}
