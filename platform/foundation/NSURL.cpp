/*
 * Accepts a URL only when every character is ASCII from RFC 3986's sets, each % begins a two-digit
 * hex escape and any scheme is well formed; the text is kept as given beside a QUrl parsed from
 * it. Host, path and query come from the QUrl, while equality and hashing use the kept text.
 */
#include "NSURL.h"

#include <QFileInfo>
#include <QRegularExpression>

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
    // Any character outside the set, such as a space or a non-ASCII letter, yields nil.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (!isURLCharacter(c)) return nullptr;
        // A % needs two hex digits after it: "a%2" and "%zz" both yield nil.
        if (c == u'%' && (i + 2 >= s.size() || !isHex(s.at(i + 1).unicode()) || !isHex(s.at(i + 2).unicode())))
            return nullptr;
    }
    // A scheme, when there is one, is a letter followed by letters, digits, "+", "-" or ".".
    const qsizetype colon = s.indexOf(u':');
    const qsizetype delimiter = s.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    // A leading colon would leave an empty scheme, as in ":x".
    if (colon == 0) return nullptr;
    // A colon ends a scheme only before the first /, ? or #: in "a/b:c" it lies in the path and is
    // not checked, while "1ab:x" fails because a scheme must begin with a letter.
    if (colon > 0 && (delimiter < 0 || colon < delimiter)) {
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
        if (!scheme.match(s.left(colon)).hasMatch()) return nullptr;
    }
    return std::make_shared<NSURL>(s, QUrl(s, QUrl::TolerantMode));
}

Ref<NSURL> NSURL::fileURLWithPath(const Ref<NSString>& path) {
    if (!path) return nullptr;
    // A relative path is resolved against the current directory first.
    return std::make_shared<NSURL>(QUrl::fromLocalFile(QFileInfo(path->qString()).absoluteFilePath()));
}

Ref<NSString> NSURL::absoluteString() const { return NSStr(text_); }

Ref<NSString> NSURL::scheme() const { return url_.scheme().isEmpty() ? nullptr : NSStr(url_.scheme()); }

Ref<NSString> NSURL::host() const { return url_.host().isEmpty() ? nullptr : NSStr(url_.host(QUrl::FullyEncoded)); }

// The path is decoded, so "%20" reads back as a space.
Ref<NSString> NSURL::path() const { return NSStr(url_.path(QUrl::FullyDecoded)); }

// An empty query after "?" gives an empty string; no "?" gives nil.
Ref<NSString> NSURL::query() const { return url_.hasQuery() ? NSStr(url_.query(QUrl::FullyEncoded)) : nullptr; }

bool NSURL::isEqual(const NSObject& other) const {
    const auto* url = dynamic_cast<const NSURL*>(&other);
    return url && url->text_ == text_;
}

std::size_t NSURL::hash() const { return qHash(text_); }
