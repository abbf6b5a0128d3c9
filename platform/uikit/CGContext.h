#pragma once
// A Core Graphics drawing context over a bitmap; origin top left, as UIKit's image contexts.

#include "CGColor.h"
#include "CGGeometry.h"

#include <QImage>
#include <QPainter>

#include <memory>

class CGContext {
public:
    // Draws into image, whose pixels are scale times the context's points.
    CGContext(QImage* image, CGFloat scale);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    QPainter& painter() { return painter_; }
    void setFillColor(const QColor& color) { fill_ = color; }
    QColor fillColor() const { return fill_; }
    void end();

private:
    QPainter painter_;
    QColor fill_ = Qt::black;
};

using CGContextRef = std::shared_ptr<CGContext>;

void CGContextSetFillColorWithColor(const CGContextRef& context, const CGColorRef& color);
void CGContextSetRGBFillColor(const CGContextRef& context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
// Paints the rectangle with the fill colour in the normal (source-over) blend mode; on a fresh,
// transparent context the pixels get exactly the colour, alpha included.
void CGContextFillRect(const CGContextRef& context, CGRect rect);
void CGContextClearRect(const CGContextRef& context, CGRect rect);
