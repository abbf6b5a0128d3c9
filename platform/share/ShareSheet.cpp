#include "ShareSheet.h"

#include "ProgressIndicator.h"
#include "UIImage.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "WechatHandOff.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The sheet's own texts.
const QString kSheetTitle = QStringLiteral("分享到");
const QString kCancelTitle = QStringLiteral("取消");
const QString kWechatSessionTitle = QStringLiteral("微信好友");
const QString kWechatTimelineTitle = QStringLiteral("微信朋友圈");
const QString kShareFailed = QStringLiteral("分享失败");

class ShareSheetView;

QPointer<ShareSheetView>& openSheet() {
    static QPointer<ShareSheetView> sheet;
    return sheet;
}

QString text(const Ref<NSString>& s) { return s ? s->qString() : QString(); }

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

void handOff(const QString& target, const QString& shareText, const Ref<UIImage>& image,
             const std::weak_ptr<ShareServiceDelegate>& delegate);

class ShareSheetView : public QWidget {
public:
    ShareSheetView(QStringList targets, QString appKey, QString shareText, Ref<UIImage> image,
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
        connect(cancel, &QPushButton::clicked, this, &ShareSheetView::cancel);
        column->addWidget(cancel);
    }

    const QStringList& targets() const { return targets_; }
    const QString& appKey() const { return appKey_; }

    // Closes the sheet as cancelled (the cancel button, a tap outside, a newer sheet).
    void cancel() {
        const auto delegate = delegate_;
        close();
        ShareService::tellDelegate(delegate, ShareResponseCode::Cancel, QString(), QString());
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
        handOff(target, text, image, delegate);
    }
    void close() {
        UIWindow::dismissOverlay(this);
        hide();
        deleteLater();
        if (openSheet() == this) openSheet() = nullptr;
    }

    QWidget* panel_ = nullptr;
    QStringList targets_;
    QString appKey_;
    QString shareText_;
    Ref<UIImage> image_;
    std::weak_ptr<ShareServiceDelegate> delegate_;
};

void handOff(const QString& target, const QString& shareText, const Ref<UIImage>& image,
             const std::weak_ptr<ShareServiceDelegate>& delegate) {
    const Ref<NSData> png = image ? UIImagePNGRepresentation(image) : nullptr;
    if (!WechatHandOff::send(target, shareText, png ? png->bytes() : QByteArray(), delegate))
        ProgressIndicator::showErrorWithStatus(NSStr(WechatNotInstalledMessage));
}

}  // namespace

void ShareSheet::presentSnsIconSheetView(const Ref<UIViewController>& controller, const Ref<NSString>& appKey,
                                         const Ref<NSString>& shareText, const Ref<UIImage>& shareImage,
                                         const Ref<NSArray>& shareToSnsNames,
                                         const std::weak_ptr<ShareServiceDelegate>& delegate) {
    if (openSheet()) openSheet()->cancel();

    const QString registeredKey = text(ShareService::registeredAppKey());
    if (registeredKey.isEmpty() || text(ShareService::registeredWXAppId()).isEmpty() || text(appKey) != registeredKey) {
        ProgressIndicator::showErrorWithStatus(NSStr(kShareFailed));
        ShareService::tellDelegate(delegate, ShareResponseCode::Failed, QString(),
                                   QStringLiteral("The share service is not registered."));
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

    auto* sheet = new ShareSheetView(targets, text(appKey), text(shareText), shareImage, delegate);
    openSheet() = sheet;
    Ref<UIWindow> window;
    if (controller && controller->isViewLoaded()) window = controller->view()->window();
    if (window) {
        window->presentOverlay(sheet);
    } else {
        UIWindow::presentOverlayInKeyWindow(sheet);
    }
    sheet->show();
}

bool ShareSheet::isSheetVisible() { return !openSheet().isNull(); }

Ref<NSString> ShareSheet::sheetAppKey() { return openSheet() ? NSStr(openSheet()->appKey()) : nullptr; }

Ref<NSArray> ShareSheet::sheetTargets() {
    if (!openSheet()) return nullptr;
    auto list = NSMutableArray::array();
    for (const QString& target : openSheet()->targets()) list->addObject(NSStr(target));
    return list;
}
