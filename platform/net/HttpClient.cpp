#include "HttpClient.h"

#include "HttpRequest.h"
#include "HttpTransfer.h"
#include "NSArray.h"
#include "NSNull.h"
#include "NSRunLoop.h"

#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <array>
#include <optional>
#include <typeinfo>

namespace {

QString valueText(const id& value) {
    const NSObject* object = value.get();
    if (object && typeid(*object) == typeid(NSString)) return static_cast<const NSString*>(object)->qString();
    if (!object || isKindOf<NSNull>(value)) return {};
    return describe(value);
}

// Each leaf of a parameter value with its form name, in listing order: a dictionary's entries as
// key[inner], an array's elements as key[].
template <class Visit>
void forEachPair(const QString& key, const id& value, const Visit& visit) {
    const NSObject* object = value.get();
    // Nearly every value is a plain string, which a type check finds before any cast.
    if (!object || typeid(*object) == typeid(NSString)) {
        visit(key, value);
    } else if (const auto* dictionary = dynamic_cast<const NSDictionary*>(object)) {
        for (const auto& [k, v] : dictionary->entries()) {
            const QString inner = describe(k);
            forEachPair(key.isEmpty() ? inner : key + u'[' + inner + u']', v, visit);
        }
    } else if (const auto* array = dynamic_cast<const NSArray*>(object)) {
        for (const auto& element : array->items()) forEachPair(key + QStringLiteral("[]"), element, visit);
    } else {
        visit(key, value);
    }
}

std::vector<std::pair<QString, id>> flatten(const Ref<NSDictionary>& parameters) {
    std::vector<std::pair<QString, id>> pairs;
    if (parameters)
        forEachPair(QString(), parameters,
                    [&pairs](const QString& key, const id& value) { pairs.emplace_back(key, value); });
    return pairs;
}

// Calls put with each byte of the text's UTF-8 form as QString::toUtf8 makes it: an unpaired
// surrogate, which has no UTF-8 form, as '?'.
template <class Put>
void forEachUtf8Byte(QStringView text, const Put& put) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = text[i].unicode();
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t u = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[++i].unicode());
            put(0xF0 | (u >> 18));
            put(0x80 | ((u >> 12) & 0x3F));
            put(0x80 | ((u >> 6) & 0x3F));
            put(0x80 | (u & 0x3F));
        } else {
            put('?');
        }
    }
}

// The bytes a form value carries as they are: A-Z a-z 0-9 - . _ ~, looked up in a table.
constexpr auto kUnreserved = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                   c == '_' || c == '~';
    return table;
}();

// The percent-encoding QUrl::toPercentEncoding gives (UTF-8, every byte outside A-Z a-z 0-9
// - . _ ~ as upper-case %XX), written straight from the UTF-16 text at `used` in out, whose
// bytes past `used` are room made beforehand: every signed request encodes a dozen short texts,
// and converting each to UTF-8 and appending it costs more than the encoding. The room grows
// only when the worst case (three escaped bytes for each unit) may not fit; a long text goes in
// pieces, so that the room made for it stays near what it takes.
void appendFormEncoded(QByteArray& out, qsizetype& used, QStringView text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    constexpr qsizetype kPiece = 4096;
    while (!text.isEmpty()) {
        qsizetype units = std::min(text.size(), kPiece);
        // A piece never ends between the two halves of a surrogate pair.
        if (units < text.size() && text[units - 1].isHighSurrogate()) ++units;
        const qsizetype worst = 9 * units;
        if (out.size() - used < worst) out.resize(std::max(2 * out.size(), used + worst));
        char* p = out.data() + used;
        forEachUtf8Byte(text.first(units), [&p](char32_t byte) {
            if (kUnreserved[byte]) {
                *p++ = static_cast<char>(byte);
            } else {
                *p++ = '%';
                *p++ = kHex[byte >> 4];
                *p++ = kHex[byte & 0xF];
            }
        });
        used = p - out.constData();
        text = text.sliced(units);
    }
}

void appendFormByte(QByteArray& out, qsizetype& used, char byte) {
    if (used == out.size()) out.resize(2 * out.size() + 1);
    out.data()[used++] = byte;
}

using Handlers = HttpHandlers;

Ref<NSError> makeError(NSInteger code, const char* text) {
    return HttpTransfer::makeError(NSURLErrorDomain, code, QString::fromLatin1(text), QUrl());
}

void failLater(const Handlers& handlers, Ref<NSError> error) {
    if (!handlers.failure) return;
    dispatch_async_main([failure = handlers.failure, error = std::move(error)] { failure(error); });
}

// Parses the caller's address; nullopt (and the failure handler called later)
// when it is unusable.
std::optional<QUrl> requestURL(const Ref<NSString>& URLString, const QByteArray& query, const Handlers& handlers) {
    QString text = URLString ? URLString->qString() : QString();
    if (!query.isEmpty()) {
        const QUrl plain(text);
        text += (plain.hasQuery() ? u'&' : u'?') + QString::fromLatin1(query);
    }
    const QUrl url(text);
    if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        failLater(handlers, makeError(NSURLErrorBadURL, "bad URL"));
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        failLater(handlers, makeError(NSURLErrorUnsupportedURL, "unsupported URL"));
        return std::nullopt;
    }
    return url;
}

// A Content-Disposition parameter value, escaped as browsers do so that no name
// can end the quoted string or the header.
QByteArray quotedParameter(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

QByteArray parameterBytes(const id& value) {
    if (auto data = as<NSData>(value)) return data->bytes();
    return valueText(value).toUtf8();
}

// A request with the client's settings.
HttpRequest makeRequest(const HttpClient& client, QByteArray method, QUrl url, Handlers handlers) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.timeout = client.timeoutInterval();
    request.maximumResponseSize = client.maximumResponseSize();
    request.handlers = std::move(handlers);
    return request;
}

}  // namespace

Ref<HttpClient> HttpClient::manager() { return std::make_shared<HttpClient>(); }

QByteArray HttpClient::queryStringFromParameters(const Ref<NSDictionary>& parameters) {
    if (!parameters) return {};
    // Room for a dozen short fields at once; what is left over is cut off at the end.
    QByteArray out(512, Qt::Uninitialized);
    qsizetype used = 0;
    forEachPair(QString(), parameters, [&out, &used](const QString& key, const id& value) {
        if (used > 0) appendFormByte(out, used, '&');
        appendFormEncoded(out, used, key);
        appendFormByte(out, used, '=');
        appendFormEncoded(out, used, valueText(value));
    });
    if (used == 0) return {};
    out.truncate(used);
    // A long body gives back the room its last pieces did not take.
    if (out.capacity() > 2 * used + 4096) out.squeeze();
    return out;
}

void HttpClient::GET(const Ref<NSString>& URLString, const Ref<NSDictionary>& parameters, SuccessBlock success,
                     FailureBlock failure) const {
    Handlers handlers{serialization_, std::move(success), std::move(failure)};
    const auto url = requestURL(URLString, queryStringFromParameters(parameters), handlers);
    if (!url) return;
    HttpRequest::start(makeRequest(*this, QByteArrayLiteral("GET"), *url, std::move(handlers)));
}

void HttpClient::POST(const Ref<NSString>& URLString, const Ref<NSDictionary>& parameters, SuccessBlock success,
                      FailureBlock failure) const {
    Handlers handlers{serialization_, std::move(success), std::move(failure)};
    const auto url = requestURL(URLString, {}, handlers);
    if (!url) return;
    HttpRequest request = makeRequest(*this, QByteArrayLiteral("POST"), *url, std::move(handlers));
    if (parameters) {
        request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8");
        request.body = queryStringFromParameters(parameters);
    }
    HttpRequest::start(std::move(request));
}

void HttpClient::POST(const Ref<NSString>& URLString, const Ref<NSDictionary>& parameters, ConstructingBodyBlock block,
                      SuccessBlock success, FailureBlock failure) const {
    Handlers handlers{serialization_, std::move(success), std::move(failure)};
    const auto url = requestURL(URLString, {}, handlers);
    if (!url) return;

    HttpMultipartFormData formData;
    for (const auto& [key, value] : flatten(parameters)) {
        formData.appendPartWithFormData(NSData::dataWithBytes(parameterBytes(value)), NSStr(key));
    }
    if (block) block(formData);
    if (!formData.isValid()) {
        failLater(handlers, HttpTransfer::makeError(NSURLErrorDomain, NSURLErrorBadURL,
                                                    QStringLiteral("A multipart header holds a line break."), *url));
        return;
    }

    // A random boundary: no part's bytes can end a part by chance.
    QByteArray boundary = QByteArrayLiteral("QuorvelFormBoundary");
    for (int i = 0; i < 4; ++i)
        boundary += QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    HttpRequest request = makeRequest(*this, QByteArrayLiteral("POST"), *url, std::move(handlers));
    request.contentType = "multipart/form-data; boundary=" + boundary;
    request.body = formData.encoded(boundary);
    HttpRequest::start(std::move(request));
}

QByteArray HttpMultipartFormData::encoded(const QByteArray& boundary) const {
    QByteArray body;
    for (const auto& part : parts_) {
        body += "--" + boundary + "\r\n";
        for (const auto& [name, value] : part.headers) body += name + ": " + value + "\r\n";
        body += "\r\n";
        body += part.body;
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

void HttpMultipartFormData::appendPartWithFormData(const Ref<NSData>& data, const Ref<NSString>& name) {
    Part part;
    part.headers.emplace_back(QByteArrayLiteral("Content-Disposition"),
                              "form-data; name=" + quotedParameter(name ? name->qString() : QString()));
    part.body = data ? data->bytes() : QByteArray();
    parts_.push_back(std::move(part));
}

void HttpMultipartFormData::appendPartWithFileData(const Ref<NSData>& data, const Ref<NSString>& name,
                                                   const Ref<NSString>& fileName, const Ref<NSString>& mimeType) {
    Part part;
    part.headers.emplace_back(QByteArrayLiteral("Content-Disposition"),
                              "form-data; name=" + quotedParameter(name ? name->qString() : QString()) +
                                  "; filename=" + quotedParameter(fileName ? fileName->qString() : QString()));
    const QByteArray type = mimeType ? mimeType->qString().toUtf8() : QByteArray();
    if (type.contains('\r') || type.contains('\n')) {
        valid_ = false;
        return;
    }
    part.headers.emplace_back(QByteArrayLiteral("Content-Type"),
                              type.isEmpty() ? QByteArrayLiteral("application/octet-stream") : type);
    part.body = data ? data->bytes() : QByteArray();
    parts_.push_back(std::move(part));
}

void HttpMultipartFormData::appendPartWithHeaders(const Ref<NSDictionary>& headers, const Ref<NSData>& body) {
    Part part;
    if (headers) {
        for (const auto& [k, v] : headers->entries()) {
            const QByteArray name = describe(k).toUtf8();
            const QByteArray value = valueText(v).toUtf8();
            if (name.isEmpty() || name.contains(':') || name.contains('\r') || name.contains('\n') ||
                value.contains('\r') || value.contains('\n')) {
                valid_ = false;
                return;
            }
            part.headers.emplace_back(name, value);
        }
    }
    part.body = body ? body->bytes() : QByteArray();
    parts_.push_back(std::move(part));
}
