#include "NSURL.h"

#include <QFileInfo>

namespace {

// Characters RFC 3986 allows in a URL, escapes aside.
bool isURLCharacter(char16_t c) {
    if (c >= u'a' && c <= u'z') return true;
    if (c >= u'A' && c <= u'Z') return true;
    if (c >= u'0' && c <= u'9') return true;
    switch (c) {
        case u'-':
        case u'.':
        case u'_':
        case u'~':  // unreserved
        case u':':
        case u'/':
        case u'?':
        case u'#':
        case u'[':
        case u']':
        case u'@':  // gen-delims
        case u'!':
        case u'$':
        case u'&':
        case u'\'':
        case u'(':
        case u')':
        case u'*':  // sub-delims
        case u'+':
        case u',':
        case u';':
        case u'=':
        case u'%':
            return true;
        default:
            return false;
    }
}

bool isHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

Ref<NSURL> NSURL::URLWithString(const Ref<NSString>& text) {
    if (!text || text->length() == 0) return nullptr;
    const QString& s = text->qString();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (!isURLCharacter(c)) return nullptr;
        if (c == u'%' && (i + 2 >= s.size() || !isHex(s.at(i + 1).unicode()) || !isHex(s.at(i + 2).unicode())))
            return nullptr;
    }
    QUrl url(s, QUrl::StrictMode);
    if (!url.isValid()) return nullptr;
    return std::make_shared<NSURL>(std::move(url));
}

Ref<NSURL> NSURL::fileURLWithPath(const Ref<NSString>& path) {
    if (!path) return nullptr;
    return std::make_shared<NSURL>(QUrl::fromLocalFile(QFileInfo(path->qString()).absoluteFilePath()));
}

Ref<NSString> NSURL::absoluteString() const { return NSStr(url_.toString(QUrl::FullyEncoded)); }

Ref<NSString> NSURL::scheme() const { return url_.scheme().isEmpty() ? nullptr : NSStr(url_.scheme()); }

Ref<NSString> NSURL::host() const { return url_.host().isEmpty() ? nullptr : NSStr(url_.host(QUrl::FullyEncoded)); }

Ref<NSString> NSURL::path() const { return NSStr(url_.path(QUrl::FullyDecoded)); }

Ref<NSString> NSURL::query() const { return url_.hasQuery() ? NSStr(url_.query(QUrl::FullyEncoded)) : nullptr; }

bool NSURL::isEqual(const NSObject& other) const {
    const auto* url = dynamic_cast<const NSURL*>(&other);
    return url && url->url_ == url_;
}

std::size_t NSURL::hash() const { return qHash(url_); }
