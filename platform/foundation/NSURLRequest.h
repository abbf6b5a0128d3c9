#pragma once
// NSURLRequest: a URL to load with a cache policy and a time-out. requestWithURL: gives the
// platform's defaults (the protocol's cache policy, 60 seconds); a nil URL gives a request
// without a usable URL, which loaders report as a bad URL.

#include "NSDate.h"
#include "NSURL.h"

enum NSURLRequestCachePolicy : NSUInteger {
    NSURLRequestUseProtocolCachePolicy = 0,
    NSURLRequestReloadIgnoringLocalCacheData = 1,
    NSURLRequestReturnCacheDataElseLoad = 2,
    NSURLRequestReturnCacheDataDontLoad = 3,
};

class NSURLRequest : public NSObject {
public:
    NSURLRequest(Ref<NSURL> url, NSURLRequestCachePolicy policy, NSTimeInterval timeout)
        : url_(std::move(url)), cachePolicy_(policy), timeoutInterval_(timeout) {}

    static Ref<NSURLRequest> requestWithURL(const Ref<NSURL>& url) {
        return std::make_shared<NSURLRequest>(url, NSURLRequestUseProtocolCachePolicy, 60);
    }
    static Ref<NSURLRequest> requestWithURL(const Ref<NSURL>& url, NSURLRequestCachePolicy policy,
                                            NSTimeInterval timeout) {
        return std::make_shared<NSURLRequest>(url, policy, timeout);
    }

    Ref<NSURL> URL() const { return url_; }
    NSURLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    NSTimeInterval timeoutInterval() const { return timeoutInterval_; }
    Ref<NSString> HTTPMethod() const { return NSStr(QStringLiteral("GET")); }

    QString className() const override { return QStringLiteral("NSURLRequest"); }
    QString description() const override {
        return QStringLiteral("<NSURLRequest: %1> { URL: %2 }")
            .arg(QString::number(reinterpret_cast<quintptr>(this), 16),
                 url_ ? url_->description() : QStringLiteral("(null)"));
    }

private:
    Ref<NSURL> url_;
    NSURLRequestCachePolicy cachePolicy_;
    NSTimeInterval timeoutInterval_;
};
