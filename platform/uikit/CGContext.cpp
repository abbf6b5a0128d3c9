#include "CGContext.h"

CGContext::CGContext(QImage* image, CGFloat scale) : painter_(image) {
    painter_.scale(scale, scale);
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

CGContext::~CGContext() { end(); }

void CGContext::end() {
    if (painter_.isActive()) painter_.end();
}

void CGContextSetFillColorWithColor(const CGContextRef& context, const CGColorRef& color) {
    if (context) context->setFillColor(color ? color->qColor() : QColor(Qt::transparent));
}

void CGContextSetRGBFillColor(const CGContextRef& context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    if (context) context->setFillColor(QColor::fromRgbF(red, green, blue, alpha));
}

void CGContextFillRect(const CGContextRef& context, CGRect rect) {
    if (!context || !context->painter().isActive()) return;
    const CGRect r = CGRectStandardize(rect);
    context->painter().fillRect(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height), context->fillColor());
}

void CGContextClearRect(const CGContextRef& context, CGRect rect) {
    if (!context || !context->painter().isActive()) return;
    const CGRect r = CGRectStandardize(rect);
    QPainter& p = context->painter();
    const auto mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height), Qt::transparent);
    p.setCompositionMode(mode);
}
