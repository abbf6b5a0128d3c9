#include "HttpClient.h"

#include "HttpRequest.h"
#include "HttpTransfer.h"
#include "NSArray.h"
#include "NSNull.h"
#include "NSRunLoop.h"

#include <QRandomGenerator>
#include <QUrl>

#include <optional>

namespace {

QString valueText(const id& value) {
    if (!value || isKindOf<NSNull>(value)) return {};
    return describe(value);
}

void appendPairs(std::vector<std::pair<QString, id>>& out, const QString& key, const id& value) {
    if (auto dictionary = as<NSDictionary>(value)) {
        for (const auto& [k, v] : dictionary->entries()) {
            const QString inner = describe(k);
            appendPairs(out, key.isEmpty() ? inner : key + u'[' + inner + u']', v);
        }
    } else if (auto array = as<NSArray>(value)) {
        for (const auto& element : array->items()) appendPairs(out, key + QStringLiteral("[]"), element);
    } else {
        out.emplace_back(key, value);
    }
}

std::vector<std::pair<QString, id>> flatten(const Ref<NSDictionary>& parameters) {
    std::vector<std::pair<QString, id>> pairs;
    if (parameters) appendPairs(pairs, QString(), parameters);
    return pairs;
}

// The percent-encoding QUrl::toPercentEncoding gives (UTF-8, every byte outside A-Z a-z 0-9
// - . _ ~ as upper-case %XX), written straight into the body: every signed request encodes a
// dozen texts, and the temporary arrays of the general routine cost more than the encoding.
void appendFormEncoded(QByteArray& out, const QString& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    // Room for the worst case, written through a pointer and cut back after: appending byte by
    // byte costs a capacity check and a terminator each.
    const qsizetype start = out.size();
    out.resize(start + utf8.size() * 3);
    char* p = out.data() + start;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            *p++ = c;
        } else {
            *p++ = '%';
            *p++ = kHex[byte >> 4];
            *p++ = kHex[byte & 0xF];
        }
    }
    out.truncate(p - out.constData());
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
    QByteArray out;
    for (const auto& [key, value] : flatten(parameters)) {
        if (!out.isEmpty()) out += '&';
        appendFormEncoded(out, key);
        out += '=';
        appendFormEncoded(out, valueText(value));
    }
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
