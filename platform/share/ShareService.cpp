#include "ShareService.h"

#include "ProgressIndicator.h"
#include "UIImage.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// The sheet's own texts.
const QString kSheetTitle = QStringLiteral("分享到");
const QString kCancelTitle = QStringLiteral("取消");
const QString kWechatSessionTitle = QStringLiteral("微信好友");
const QString kWechatTimelineTitle = QStringLiteral("微信朋友圈");
const QString kWechatNotInstalled = QStringLiteral("您的设备未安装微信");
const QString kShareFailed = QStringLiteral("分享失败");

const QString kWechatScheme = QStringLiteral("weixin");
// WeChat's answer codes: 0 sent, -2 cancelled by the user.
constexpr int kWechatSuccess = 0;
constexpr int kWechatUserCancel = -2;

struct Registration {
    Ref<NSString> appKey;
    Ref<NSString> wxAppId;
    Ref<NSString> wxAppSecret;  // kept for the registration; never sent, shown or logged
    Ref<NSString> wxDefaultURL;
};

struct PendingShare {
    QString target;
    std::weak_ptr<ShareServiceDelegate> delegate;
};

class ShareSheet;

struct State {
    Registration registration;
    Ref<ShareData> shareData = std::make_shared<ShareData>();
    QPointer<ShareSheet> sheet;
    std::optional<PendingShare> pending;
};

State& state() {
    static State s;
    return s;
}

QString text(const Ref<NSString>& s) { return s ? s->qString() : QString(); }

void tell(const std::weak_ptr<ShareServiceDelegate>& delegate, ShareResponseCode code, const QString& target,
          const QString& message) {
    if (auto d = delegate.lock())
        d->shareServiceDidFinishWithResponse(std::make_shared<ShareResponse>(code, target, message));
}

// ---- the system's scheme handlers (the freedesktop.org registry that xdg-open and GIO read)

QStringList xdgDirs(const char* homeVariable, const QString& homeDefault, const char* dirsVariable,
                    const QString& dirsDefault) {
    QString home = qEnvironmentVariable(homeVariable);
    if (home.isEmpty()) home = QDir::homePath() + homeDefault;
    QString dirs = qEnvironmentVariable(dirsVariable);
    if (dirs.isEmpty()) dirs = dirsDefault;
    return QStringList{home} + dirs.split(u':', Qt::SkipEmptyParts);
}

bool fileListsMimeType(const QString& path, const QString& mimeType, bool desktopEntry) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (desktopEntry) {
            if (line.startsWith(QStringLiteral("MimeType=")) &&
                line.mid(9).split(u';', Qt::SkipEmptyParts).contains(mimeType))
                return true;
        } else if (line.startsWith(mimeType + u'=') && !line.mid(mimeType.size() + 1).trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

bool systemHasHandlerForScheme(const QString& scheme) {
    const QString mimeType = QStringLiteral("x-scheme-handler/") + scheme;
    const QStringList dataDirs = xdgDirs("XDG_DATA_HOME", QStringLiteral("/.local/share"), "XDG_DATA_DIRS",
                                         QStringLiteral("/usr/local/share:/usr/share"));
    const QStringList configDirs =
        xdgDirs("XDG_CONFIG_HOME", QStringLiteral("/.config"), "XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString& dir : configDirs)
        if (fileListsMimeType(dir + QStringLiteral("/mimeapps.list"), mimeType, false)) return true;
    for (const QString& dir : dataDirs) {
        const QDir applications(dir + QStringLiteral("/applications"));
        for (const char* list : {"mimeapps.list", "defaults.list", "mimeinfo.cache"})
            if (fileListsMimeType(applications.filePath(QString::fromLatin1(list)), mimeType, false)) return true;
        for (const QString& entry : applications.entryList({QStringLiteral("*.desktop")}, QDir::Files))
            if (fileListsMimeType(applications.filePath(entry), mimeType, true)) return true;
    }
    return false;
}

// ---- the hand-off to WeChat

QString imageFileURL(const Ref<UIImage>& image) {
    if (!image) return {};
    const Ref<NSData> png = UIImagePNGRepresentation(image);
    if (!png) return {};
    const QString folder = dataDirectory() + QStringLiteral("/Caches/ShareService");
    QDir().mkpath(folder);
    QSaveFile file(folder + QStringLiteral("/share-image.png"));
    if (!file.open(QIODevice::WriteOnly) || file.write(png->bytes()) != png->bytes().size() || !file.commit()) {
        // The share still goes, with its text and link.
        qWarning("ShareService: the share goes without its image: cannot write %s: %s", qPrintable(file.fileName()),
                 qPrintable(file.errorString()));
        return {};
    }
    return QUrl::fromLocalFile(file.fileName()).toString(QUrl::FullyEncoded);
}

QUrl handOffURL(const QString& target, const QString& shareText, const Ref<UIImage>& image) {
    QUrlQuery query;
    auto add = [&query](const QString& key, const QString& value) {
        if (!value.isEmpty()) query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    const bool session = target == ShareTargetWechatSession;
    add(QStringLiteral("scene"), session ? QStringLiteral("session") : QStringLiteral("timeline"));
    add(QStringLiteral("text"), shareText);
    if (session) {
        const auto& chats = state().shareData->extConfig()->wechatSessionData();
        add(QStringLiteral("title"), text(chats->title()));
        add(QStringLiteral("url"), text(chats->url()));
    }
    add(QStringLiteral("image"), imageFileURL(image));
    QUrl url;
    url.setScheme(kWechatScheme);
    url.setHost(QStringLiteral("app"));
    url.setPath(QStringLiteral("/%1/sendreq/").arg(text(state().registration.wxAppId)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

// ---- the sheet

QIcon targetIcon(const QString& target) {
    QPixmap pixmap(120, 120);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2d, 0xc1, 0x00));
    p.drawEllipse(QRectF(0, 0, 120, 120));
    p.setBrush(Qt::white);
    if (target == ShareTargetWechatSession) {
        // Two speech bubbles.
        p.drawEllipse(QRectF(22, 32, 50, 40));
        p.drawEllipse(QRectF(50, 50, 48, 38));
    } else {
        // An aperture ring.
        QPainterPath ring;
        ring.addEllipse(QRectF(26, 26, 68, 68));
        ring.addEllipse(QRectF(44, 44, 32, 32));
        p.drawPath(ring);
    }
    return QIcon(pixmap);
}

QString targetTitle(const QString& target) {
    return target == ShareTargetWechatSession ? kWechatSessionTitle : kWechatTimelineTitle;
}

void finishChoice(const QString& target, const QString& shareText, const Ref<UIImage>& image,
                  const std::weak_ptr<ShareServiceDelegate>& delegate);

class ShareSheet : public QWidget {
public:
    ShareSheet(QStringList targets, QString appKey, QString shareText, Ref<UIImage> image,
               std::weak_ptr<ShareServiceDelegate> delegate)
        : targets_(std::move(targets)),
          appKey_(std::move(appKey)),
          shareText_(std::move(shareText)),
          image_(std::move(image)),
          delegate_(std::move(delegate)) {
        setObjectName(QStringLiteral("ShareSheet"));
        setAttribute(Qt::WA_StyledBackground, false);

        panel_ = new QWidget(this);
        panel_->setObjectName(QStringLiteral("ShareSheetPanel"));
        panel_->setAutoFillBackground(true);
        QPalette palette = panel_->palette();
        palette.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf4));
        panel_->setPalette(palette);
        auto* column = new QVBoxLayout(panel_);
        column->setContentsMargins(0, 12, 0, 0);
        column->setSpacing(10);

        auto* title = new QLabel(kSheetTitle, panel_);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("color: #888888; font-size: 13px;"));
        column->addWidget(title);

        auto* row = new QHBoxLayout;
        row->setContentsMargins(20, 0, 20, 0);
        row->setSpacing(24);
        for (const QString& target : targets_) {
            auto* button = new QToolButton(panel_);
            button->setObjectName(QStringLiteral("ShareTarget_") + target);
            button->setText(targetTitle(target));
            button->setIcon(targetIcon(target));
            button->setIconSize(QSize(56, 56));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setAutoRaise(true);
            button->setStyleSheet(QStringLiteral("font-size: 12px; color: #333333;"));
            connect(button, &QToolButton::clicked, this, [this, target] { choose(target); });
            row->addWidget(button);
        }
        row->addStretch(1);
        column->addLayout(row);

        auto* cancel = new QPushButton(kCancelTitle, panel_);
        cancel->setObjectName(QStringLiteral("ShareCancel"));
        cancel->setFixedHeight(50);
        cancel->setFlat(true);
        cancel->setAutoFillBackground(true);
        cancel->setStyleSheet(QStringLiteral("background: white; font-size: 16px; color: #333333; border: none;"));
        connect(cancel, &QPushButton::clicked, this, &ShareSheet::cancel);
        column->addWidget(cancel);
    }

    const QStringList& targets() const { return targets_; }
    const QString& appKey() const { return appKey_; }

    // Closes the sheet as cancelled (the cancel button, a tap outside, a newer sheet).
    void cancel() {
        const auto delegate = delegate_;
        close();
        tell(delegate, ShareResponseCode::Cancel, QString(), QString());
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int height = panel_->sizeHint().height();
        panel_->setGeometry(0, this->height() - height, width(), height);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 102));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!panel_->geometry().contains(event->position().toPoint())) cancel();
    }

private:
    void choose(const QString& target) {
        const QString text = shareText_;
        const Ref<UIImage> image = image_;
        const auto delegate = delegate_;
        close();
        finishChoice(target, text, image, delegate);
    }
    void close() {
        UIWindow::dismissOverlay(this);
        hide();
        deleteLater();
        if (state().sheet == this) state().sheet = nullptr;
    }

    QWidget* panel_ = nullptr;
    QStringList targets_;
    QString appKey_;
    QString shareText_;
    Ref<UIImage> image_;
    std::weak_ptr<ShareServiceDelegate> delegate_;
};

void finishChoice(const QString& target, const QString& shareText, const Ref<UIImage>& image,
                  const std::weak_ptr<ShareServiceDelegate>& delegate) {
    // A share handed off earlier that WeChat never answered is over.
    if (auto earlier = std::exchange(state().pending, std::nullopt))
        tell(earlier->delegate, ShareResponseCode::Cancel, earlier->target, QString());

    const QUrl url = handOffURL(target, shareText, image);
    if (!systemHasHandlerForScheme(kWechatScheme) || !QDesktopServices::openUrl(url)) {
        ProgressIndicator::showErrorWithStatus(NSStr(kWechatNotInstalled));
        tell(delegate, ShareResponseCode::NotInstalled, target, kWechatNotInstalled);
        return;
    }
    state().pending = PendingShare{target, delegate};
}

}  // namespace

void ShareService::setAppKey(const Ref<NSString>& appKey) { state().registration.appKey = appKey; }

void ShareService::setWXAppId(const Ref<NSString>& appId, const Ref<NSString>& appSecret, const Ref<NSString>& url) {
    state().registration.wxAppId = appId;
    state().registration.wxAppSecret = appSecret;
    state().registration.wxDefaultURL = url;
}

Ref<ShareData> ShareService::shareData() { return state().shareData; }

void ShareService::presentSnsIconSheetView(const Ref<UIViewController>& controller, const Ref<NSString>& appKey,
                                           const Ref<NSString>& shareText, const Ref<UIImage>& shareImage,
                                           const Ref<NSArray>& shareToSnsNames,
                                           const std::weak_ptr<ShareServiceDelegate>& delegate) {
    if (state().sheet) state().sheet->cancel();

    const Registration& registration = state().registration;
    if (text(registration.appKey).isEmpty() || text(registration.wxAppId).isEmpty() ||
        text(appKey) != text(registration.appKey)) {
        ProgressIndicator::showErrorWithStatus(NSStr(kShareFailed));
        tell(delegate, ShareResponseCode::Failed, QString(), QStringLiteral("The share service is not registered."));
        return;
    }

    QStringList targets;
    if (shareToSnsNames) {
        for (const id& name : shareToSnsNames->items()) {
            const QString target = describe(name);
            if ((target == ShareTargetWechatSession || target == ShareTargetWechatTimeline) &&
                !targets.contains(target))
                targets.append(target);
        }
    }

    auto* sheet = new ShareSheet(targets, text(appKey), text(shareText), shareImage, delegate);
    state().sheet = sheet;
    Ref<UIWindow> window;
    if (controller && controller->isViewLoaded()) window = controller->view()->window();
    if (window) {
        window->presentOverlay(sheet);
    } else {
        UIWindow::presentOverlayInKeyWindow(sheet);
    }
    sheet->show();
}

bool ShareService::handleOpenURL(const Ref<NSString>& url) {
    // WeChat answers with URLs like "wx…://platformId=wechat?errCode=0", whose "host" is no host
    // name, so the scheme and the query are taken from the text rather than from a parsed QUrl.
    const QString appId = text(state().registration.wxAppId);
    const QString whole = text(url);
    const qsizetype colon = whole.indexOf(u':');
    if (appId.isEmpty() || colon <= 0 || whole.left(colon).compare(appId, Qt::CaseInsensitive) != 0) return false;
    if (auto pending = std::exchange(state().pending, std::nullopt)) {
        const qsizetype question = whole.indexOf(u'?', colon);
        const QUrlQuery query(question < 0 ? QString() : whole.mid(question + 1));
        bool ok = true;
        const int code = query.hasQueryItem(QStringLiteral("errCode"))
                             ? query.queryItemValue(QStringLiteral("errCode")).toInt(&ok)
                             : kWechatSuccess;
        const ShareResponseCode outcome = !ok                         ? ShareResponseCode::Failed
                                          : code == kWechatSuccess    ? ShareResponseCode::Success
                                          : code == kWechatUserCancel ? ShareResponseCode::Cancel
                                                                      : ShareResponseCode::Failed;
        tell(pending->delegate, outcome, pending->target,
             query.queryItemValue(QStringLiteral("errStr"), QUrl::FullyDecoded));
    }
    return true;
}

Ref<NSString> ShareService::registeredAppKey() { return state().registration.appKey; }
Ref<NSString> ShareService::registeredWXAppId() { return state().registration.wxAppId; }
Ref<NSString> ShareService::registeredWXDefaultURL() { return state().registration.wxDefaultURL; }
bool ShareService::isSheetVisible() { return !state().sheet.isNull(); }

Ref<NSString> ShareService::sheetAppKey() { return state().sheet ? NSStr(state().sheet->appKey()) : nullptr; }

Ref<NSArray> ShareService::sheetTargets() {
    if (!state().sheet) return nullptr;
    auto list = NSMutableArray::array();
    for (const QString& target : state().sheet->targets()) list->addObject(NSStr(target));
    return list;
}
