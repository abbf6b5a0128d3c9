/*
 * Paints a status bar with signal dots and a carrier name, a Wi-Fi fan, a spinning
 * network-activity indicator, a centred clock and a battery. Everything is drawn in white or black
 * according to the application's status bar style. A one-second timer repaints to keep the clock
 * current. refresh starts or stops an 80 ms spinner timer to follow the application's
 * network-activity flag, and each tick advances one of twelve steps.
 */
#include "UIStatusBarWidget.h"

#include "NSBundle.h"
#include "NSDate.h"
#include "UIApplication.h"
#include "UIFont.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

UIStatusBarWidget::UIStatusBarWidget(QWidget* parent) : QWidget(parent) {
    // Clicks pass through the bar to the views beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, [this] { update(); });
    clock_.start();
    spinner_.setInterval(80);
    connect(&spinner_, &QTimer::timeout, this, [this] {
        spinnerStep_ = (spinnerStep_ + 1) % 12;
        update();
    });
}

void UIStatusBarWidget::refresh() {
    const bool busy = UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible();
    if (busy && !spinner_.isActive()) spinner_.start();
    // The spinner only turns if refresh is called after the flag changes; painting checks the flag
    // again.
    if (!busy) spinner_.stop();
    update();
}

QString UIStatusBarWidget::clockText() const {
    const double seconds = NSDate::date()->timeIntervalSince1970();
    // Time in seconds becomes milliseconds; "H:mm" is 24-hour with no leading zero, e.g. 9:41 or
    // 21:05.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000));
    return local.toString(QStringLiteral("H:mm"));
}

void UIStatusBarWidget::paintEvent(QPaintEvent*) {
    const auto app = UIApplication::sharedApplication();
    const QColor ink = app->statusBarStyle() == UIStatusBarStyleLightContent ? Qt::white : Qt::black;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(ink);
    p.setBrush(ink);
    const qreal h = height();

    // Signal dots and the carrier.
    qreal x = 6;
    // Five 5.5-point dots, 6.5 apart from x = 6; after the loop x is 38.5.
    for (int i = 0; i < 5; ++i, x += 6.5) p.drawEllipse(QRectF(x, h / 2 - 2.75, 5.5, 5.5));
    QFont font = UIFont::systemFontOfSize(12)->qFont();
    p.setFont(font);
    const QString carrier = QStringLiteral("Quorvel");
    p.drawText(QRectF(x + 3, 0, 80, h), Qt::AlignVCenter | Qt::AlignLeft, carrier);
    // Moves past the carrier text, with a 3-point gap before it and 6 after.
    x += 3 + p.fontMetrics().horizontalAdvance(carrier) + 6;

    // Wi-Fi fan.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const qreal r = 3 + i * 3;
        p.setPen(QPen(ink, 1.5));
        // Arcs of radius 3, 6 and 9 share a centre at (x + 6, h - 5) and each spans 45° to 135°;
        // Qt takes sixteenths of a degree.
        p.drawArc(QRectF(x + 6 - r, h - 5 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    x += 18;

    // The network-activity indicator: twelve spokes turning.
    if (app->isNetworkActivityIndicatorVisible()) {
        const QPointF c(x + 6, h / 2);
        for (int i = 0; i < 12; ++i) {
            QColor spoke = ink;
            // Alpha runs from 0.25 to 1 by how far a spoke trails the current step: the spoke at
            // spinnerStep_ gets 0.25, and the one just before it gets 1.0.
            spoke.setAlphaF(0.25 + 0.75 * (((i - spinnerStep_ + 12) % 12) / 11.0));
            p.setPen(QPen(spoke, 1.4, Qt::SolidLine, Qt::RoundCap));
            p.save();
            p.translate(c);
            p.rotate(i * 30);
            p.drawLine(QPointF(0, -2.5), QPointF(0, -5.5));
            p.restore();
        }
    }

    // Clock, centred.
    QFont bold = UIFont::boldSystemFontOfSize(12)->qFont();
    p.setFont(bold);
    p.setPen(ink);
    // Centred over the full width, regardless of what is drawn on the left.
    p.drawText(QRectF(0, 0, width(), h), Qt::AlignCenter, clockText());

    // Battery at the right.
    const QRectF body(width() - 32, h / 2 - 4.5, 24, 9);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1));
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(ink);
    p.drawRect(QRectF(body.right() + 1, h / 2 - 2, 1.5, 4));
    p.drawRoundedRect(body.adjusted(2, 2, -2, -2), 1, 1);
}
