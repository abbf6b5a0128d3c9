#include "ProgressIndicatorView.h"

#include "UIFont.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kMinBox = 100;
constexpr qreal kMaxTextWidth = 200;
constexpr qreal kPicture = 28;

// Read with Qt's own PNG decoder: left to pick a decoder itself, the reader loads and asks
// every image plugin first. Decoded once; every indicator shares the pixels.
const QImage& picture(const QString& path) {
    static QHash<QString, QImage> decoded;
    auto it = decoded.find(path);
    if (it == decoded.end()) {
        QImageReader reader(path, QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        it = decoded.insert(path, reader.read());
    }
    return *it;
}
}  // namespace

ProgressIndicatorView::ProgressIndicatorView() {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    spin_.setInterval(80);
    connect(&spin_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
    success_ = picture(QStringLiteral(":/hud/success@2x.png"));
    error_ = picture(QStringLiteral(":/hud/error@2x.png"));
}

void ProgressIndicatorView::showForm(Kind kind, const QString& status) {
    kind_ = kind;
    status_ = status;
    if (kind == Kind::Spinner)
        spin_.start();
    else
        spin_.stop();
    update();
}

QRectF ProgressIndicatorView::boxRect() const {
    const QFontMetricsF metrics(UIFont::systemFontOfSize(16)->qFont());
    QSizeF box(kMinBox, kMinBox);
    if (!status_.isEmpty()) {
        const QRectF text =
            metrics.boundingRect(QRectF(0, 0, kMaxTextWidth, 1000), Qt::TextWordWrap | Qt::AlignHCenter, status_);
        box.setWidth(std::max(kMinBox, text.width() + 32));
        box.setHeight(std::max(kMinBox, 24 + kPicture + 12 + text.height() + 20));
    }
    QRectF r(QPointF(0, 0), box);
    r.moveCenter(QRectF(rect()).center());
    return r;
}

void ProgressIndicatorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = boxRect();
    QPainterPath path;
    path.addRoundedRect(box, 14, 14);
    p.fillPath(path, QColor(0, 0, 0, 191));
    const qreal pictureTop = status_.isEmpty() ? box.center().y() - kPicture / 2 : box.top() + 24;
    const QPointF centre(box.center().x(), pictureTop + kPicture / 2);
    if (kind_ == Kind::Spinner) {
        for (int i = 0; i < 12; ++i) {
            QColor spoke(Qt::white);
            spoke.setAlphaF(0.2 + 0.8 * (((i - step_ + 12) % 12) / 11.0));
            p.setPen(QPen(spoke, 3, Qt::SolidLine, Qt::RoundCap));
            p.save();
            p.translate(centre);
            p.rotate(i * 30);
            p.drawLine(QPointF(0, -7), QPointF(0, -14));
            p.restore();
        }
    } else {
        const QImage& picture = kind_ == Kind::Success ? success_ : error_;
        QRectF target(0, 0, kPicture, kPicture);
        target.moveCenter(centre);
        p.drawImage(target, picture);
    }
    if (!status_.isEmpty()) {
        p.setPen(Qt::white);
        p.setFont(UIFont::systemFontOfSize(16)->qFont());
        const QRectF text(box.left() + 16, pictureTop + kPicture + 12, box.width() - 32,
                          box.bottom() - 20 - (pictureTop + kPicture + 12));
        p.drawText(text, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, status_);
    }
}
