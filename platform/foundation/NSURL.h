#pragma once
// NSURL: the text of a URL as it was given, with its parts read by QUrl. URLWithString: takes
// the text as it stands: nothing is trimmed or escaped, and a text that is not a well-formed URL
// (RFC 3986: spaces, characters outside ASCII, a bad percent escape, a malformed scheme) or an
// empty one gives nil, as the platform's parser does. absoluteString gives the text back
// unchanged, so "wx…://platformId=wechat" stays as WeChat wrote it.

#include "NSString.h"

#include <QUrl>

class NSURL : public NSObject {
public:
    explicit NSURL(QUrl url) : text_(url.toString(QUrl::FullyEncoded)), url_(std::move(url)) {}
    NSURL(QString text, QUrl url) : text_(std::move(text)), url_(std::move(url)) {}

    static Ref<NSURL> URLWithString(const Ref<NSString>& text);
    static Ref<NSURL> URLWithString(const QString& text) { return URLWithString(NSStr(text)); }
    static Ref<NSURL> fileURLWithPath(const Ref<NSString>& path);

    Ref<NSString> absoluteString() const;
    Ref<NSString> scheme() const;  // nil when the URL has none
    Ref<NSString> host() const;    // nil when the URL has none
    Ref<NSString> path() const;
    Ref<NSString> query() const;  // nil when the URL has none
    bool isFileURL() const { return url_.isLocalFile(); }

    const QUrl& qUrl() const { return url_; }

    QString className() const override { return QStringLiteral("NSURL"); }
    QString description() const override { return text_; }
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override;

private:
    QString text_;
    QUrl url_;
};
