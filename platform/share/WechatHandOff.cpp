#include "WechatHandOff.h"

#include "SchemeHandlerRegistry.h"

#include <QDesktopServices>
#include <QDir>
#include <QSaveFile>
#include <QUrl>
#include <QUrlQuery>

#include <optional>
#include <utility>

namespace {

const QString kWechatScheme = QStringLiteral("weixin");
// WeChat's answer codes: 0 sent, -2 cancelled by the user.
constexpr int kWechatSuccess = 0;
constexpr int kWechatUserCancel = -2;

struct PendingShare {
    QString target;
    std::weak_ptr<ShareServiceDelegate> delegate;
};

std::optional<PendingShare>& pending() {
    static std::optional<PendingShare> share;
    return share;
}

QString text(const Ref<NSString>& s) { return s ? s->qString() : QString(); }

// The image as a file WeChat can read; empty when there is none or it cannot be written.
QString imageFileURL(const QByteArray& png) {
    if (png.isEmpty()) return {};
    const QString folder = dataDirectory() + QStringLiteral("/Caches/ShareService");
    QDir().mkpath(folder);
    QSaveFile file(folder + QStringLiteral("/share-image.png"));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        // The share still goes, with its text and link.
        qWarning("ShareService: the share goes without its image: cannot write %s: %s", qPrintable(file.fileName()),
                 qPrintable(file.errorString()));
        return {};
    }
    return QUrl::fromLocalFile(file.fileName()).toString(QUrl::FullyEncoded);
}

QUrl handOffURL(const QString& target, const QString& shareText, const QByteArray& imagePNG) {
    QUrlQuery query;
    auto add = [&query](const QString& key, const QString& value) {
        if (!value.isEmpty()) query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    const bool session = target == ShareTargetWechatSession;
    add(QStringLiteral("scene"), session ? QStringLiteral("session") : QStringLiteral("timeline"));
    add(QStringLiteral("text"), shareText);
    if (session) {
        const auto& chats = ShareService::shareData()->extConfig()->wechatSessionData();
        add(QStringLiteral("title"), text(chats->title()));
        add(QStringLiteral("url"), text(chats->url()));
    }
    add(QStringLiteral("image"), imageFileURL(imagePNG));
    QUrl url;
    url.setScheme(kWechatScheme);
    url.setHost(QStringLiteral("app"));
    url.setPath(QStringLiteral("/%1/sendreq/").arg(text(ShareService::registeredWXAppId())));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

}  // namespace

bool WechatHandOff::send(const QString& target, const QString& shareText, const QByteArray& imagePNG,
                         const std::weak_ptr<ShareServiceDelegate>& delegate) {
    // A share handed off earlier that WeChat never answered is over.
    if (auto earlier = std::exchange(pending(), std::nullopt))
        ShareService::tellDelegate(earlier->delegate, ShareResponseCode::Cancel, earlier->target, QString());

    const QUrl url = handOffURL(target, shareText, imagePNG);
    if (!SchemeHandlerRegistry::hasHandlerForScheme(kWechatScheme) || !QDesktopServices::openUrl(url)) {
        ShareService::tellDelegate(delegate, ShareResponseCode::NotInstalled, target, WechatNotInstalledMessage);
        return false;
    }
    pending() = PendingShare{target, delegate};
    return true;
}

void WechatHandOff::finish(const QString& answer) {
    auto share = std::exchange(pending(), std::nullopt);
    if (!share) return;
    const QUrlQuery query(answer);
    bool ok = true;
    const int code = query.hasQueryItem(QStringLiteral("errCode"))
                         ? query.queryItemValue(QStringLiteral("errCode")).toInt(&ok)
                         : kWechatSuccess;
    const ShareResponseCode outcome = !ok                         ? ShareResponseCode::Failed
                                      : code == kWechatSuccess    ? ShareResponseCode::Success
                                      : code == kWechatUserCancel ? ShareResponseCode::Cancel
                                                                  : ShareResponseCode::Failed;
    ShareService::tellDelegate(share->delegate, outcome, share->target,
                               query.queryItemValue(QStringLiteral("errStr"), QUrl::FullyDecoded));
}
