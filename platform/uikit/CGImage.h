#pragma once
// A Core Graphics bitmap: pixels only, no scale and no orientation (those belong to UIImage).

#include "CGGeometry.h"

#include <QImage>

#include <cstddef>
#include <future>
#include <memory>
#include <mutex>

class CGImage {
public:
    explicit CGImage(QImage pixels) : pixels_(std::move(pixels)) {}
    // Pixels that another thread is still decoding: the first look at them waits for it.
    explicit CGImage(std::future<QImage> decoding) : decoding_(std::move(decoding)) {}
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    const QImage& qImage() const {
        std::call_once(decoded_, [this] {
            if (!decoding_.valid()) return;
            try {
                pixels_ = decoding_.get();
            } catch (const std::future_error&) {
                // The decoding never ran (its thread pool was cleared): no pixels.
            }
        });
        return pixels_;
    }

private:
    mutable std::once_flag decoded_;
    mutable std::future<QImage> decoding_;
    mutable QImage pixels_;
};

// A reference to a bitmap. The bitmap goes when its last reference does; CGImageRelease
// gives up the caller's reference.
using CGImageRef = std::shared_ptr<const CGImage>;

std::size_t CGImageGetWidth(const CGImageRef& image);
std::size_t CGImageGetHeight(const CGImageRef& image);

// The part of image inside rect (in pixels, origin top left), or nullptr when there is none.
// Like the platform, the rectangle is first widened to whole pixels (CGRectIntegral) and then
// clipped to the bitmap; the result shares nothing mutable with the source.
CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, CGRect rect);

void CGImageRelease(CGImageRef& image);
