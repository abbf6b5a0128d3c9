#include "HttpClient.h"

#include "NSArray.h"
#include "NSJSONSerialization.h"
#include "NSNull.h"
#include "NSNumber.h"
#include "NSRunLoop.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <optional>

namespace {

// One access manager (and so one connection pool, cookie jar and DNS cache) for
// every client. It lives on the main thread, which is where the handlers must
// run.
QNetworkAccessManager* sharedAccessManager() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        auto* app = QCoreApplication::instance();
        if (!app) return nullptr;
        manager = new QNetworkAccessManager(app);
        // Redirects are followed unless they lead from https to http, as the
        // platform does.
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return manager;
}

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

// The address without query and fragment: what an error may name without
// leaking parameters.
QString redactedURLString(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

Ref<NSError> makeError(QString domain, NSInteger code, QString text, const QUrl& url,
                       std::optional<int> status = std::nullopt) {
    auto info = NSMutableDictionary::dictionary();
    if (url.isValid()) info->setObject(NSStr(redactedURLString(url)), NSErrorFailingURLStringKey);
    if (status) info->setObject(NSNum(*status), HttpClientStatusCodeKey);
    return NSError::errorWithDomain(std::move(domain), code, std::move(text), info);
}

Ref<NSError> transportError(QNetworkReply::NetworkError error, const QUrl& url) {
    switch (error) {
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            // The client never cancels a request itself: a cancel is its idle timer
            // firing.
            return makeError(NSURLErrorDomain, NSURLErrorTimedOut, QStringLiteral("The request timed out."), url);
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
            return makeError(NSURLErrorDomain, NSURLErrorCannotConnectToHost,
                             QStringLiteral("Could not connect to the server."), url);
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ProxyConnectionClosedError:
            return makeError(NSURLErrorDomain, NSURLErrorNetworkConnectionLost,
                             QStringLiteral("The network connection was lost."), url);
        case QNetworkReply::HostNotFoundError:
            return makeError(NSURLErrorDomain, NSURLErrorCannotFindHost,
                             QStringLiteral("A server with the specified hostname could not be found."), url);
        case QNetworkReply::SslHandshakeFailedError:
            return makeError(NSURLErrorDomain, NSURLErrorSecureConnectionFailed,
                             QStringLiteral("A TLS error caused the secure connection to fail."), url);
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return makeError(NSURLErrorDomain, NSURLErrorNotConnectedToInternet,
                             QStringLiteral("The Internet connection appears to be offline."), url);
        case QNetworkReply::ProtocolUnknownError:
            return makeError(NSURLErrorDomain, NSURLErrorUnsupportedURL, QStringLiteral("unsupported URL"), url);
        case QNetworkReply::ProtocolFailure:
            return makeError(NSURLErrorDomain, NSURLErrorBadServerResponse,
                             QStringLiteral("The server returned a response that could not be read."), url);
        default:
            return makeError(NSURLErrorDomain, NSURLErrorUnknown, QStringLiteral("An unknown network error occurred."),
                             url);
    }
}

// Qt reports HTTP statuses 4xx and 5xx as errors of these two ranges; they are
// answers, not transport failures.
bool isStatusError(QNetworkReply::NetworkError error) {
    const int e = static_cast<int>(error);
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
           (e >= QNetworkReply::ProtocolInvalidOperationError && e <= QNetworkReply::ProtocolInvalidOperationError) ||
           (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

struct Handlers {
    HttpResponseSerialization serialization;
    HttpClient::SuccessBlock success;
    HttpClient::FailureBlock failure;
};

// The platform's JSON response handling: an object or array; an empty body is no value and
// no error (a 204, say); anything else is an error.
Ref<NSError> decodeJSON(const QByteArray& body, id& out) {
    out = nullptr;
    if (body.trimmed().isEmpty()) return nullptr;
    Ref<NSError> error;
    out = NSJSONSerialization::JSONObjectWithData(body, 0, &error);
    if (out) return nullptr;
    return error ? error
                 : NSError::errorWithDomain(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
                                            QStringLiteral("The data couldn't be read because it "
                                                           "isn't in the correct format."));
}

void deliver(QNetworkReply* reply, const Handlers& handlers) {
    const QUrl url = reply->request().url();
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;

    Ref<NSError> failure;
    if (error != QNetworkReply::NoError && !(isStatusError(error) && status > 0)) {
        failure = transportError(error, url);
    } else if (status < 200 || status > 299) {
        QString reason =
            QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        if (reason.isEmpty()) reason = QStringLiteral("unexpected status");
        failure = makeError(NSURLErrorDomain, NSURLErrorBadServerResponse,
                            QStringLiteral("Request failed: %1 (%2)").arg(reason).arg(status), url, status);
    }
    if (failure) {
        if (handlers.failure) handlers.failure(failure);
        return;
    }

    QByteArray body = reply->readAll();
    id responseObject;
    if (handlers.serialization == HttpResponseSerialization::RawData) {
        responseObject = NSData::dataWithBytes(std::move(body));
    } else if (auto jsonError = decodeJSON(body, responseObject)) {
        jsonError = makeError(jsonError->domain(), jsonError->code(), jsonError->localizedDescription(), url, status);
        if (handlers.failure) handlers.failure(jsonError);
        return;
    }
    if (handlers.success) handlers.success(responseObject);
}

void failLater(const Handlers& handlers, Ref<NSError> error) {
    if (!handlers.failure) return;
    dispatch_async_main([failure = handlers.failure, error = std::move(error)] { failure(error); });
}

int timeoutMilliseconds(NSTimeInterval seconds) {
    if (!(seconds > 0)) return 0;  // no timeout
    const double ms = std::ceil(seconds * 1000.0);
    return ms > 2.0e9 ? 2000000000 : static_cast<int>(ms);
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
        failLater(handlers, makeError(NSURLErrorDomain, NSURLErrorBadURL, QStringLiteral("bad URL"), QUrl()));
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        failLater(handlers,
                  makeError(NSURLErrorDomain, NSURLErrorUnsupportedURL, QStringLiteral("unsupported URL"), QUrl()));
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

void start(QNetworkRequest request, const QByteArray& verb, const QByteArray* body, QHttpMultiPart* multipart,
           NSTimeInterval timeout, Handlers handlers) {
    auto launch = [request = std::move(request), verb,
                   bodyCopy = body ? std::optional<QByteArray>(*body) : std::nullopt, multipart, timeout,
                   handlers = std::move(handlers)]() mutable {
        QNetworkAccessManager* manager = sharedAccessManager();
        if (!manager) {
            delete multipart;
            return;
        }
        QNetworkReply* reply = nullptr;
        if (multipart) {
            reply = manager->sendCustomRequest(request, verb, multipart);
            multipart->setParent(reply);
        } else if (bodyCopy) {
            reply = manager->sendCustomRequest(request, verb, *bodyCopy);
        } else {
            reply = manager->sendCustomRequest(request, verb);
        }
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, handlers = std::move(handlers)] {
            reply->deleteLater();
            deliver(reply, handlers);
        });
        // The idle timer: our own rather than Qt's transfer timeout, whose coarse timer may fire
        // up to 5 % early. Every byte that moves either way starts it again.
        if (const int ms = timeoutMilliseconds(timeout); ms > 0) {
            auto* idle = new QTimer(reply);
            idle->setSingleShot(true);
            idle->setTimerType(Qt::PreciseTimer);
            idle->setInterval(ms);
            QObject::connect(idle, &QTimer::timeout, reply, &QNetworkReply::abort);
            QObject::connect(reply, &QNetworkReply::downloadProgress, idle, qOverload<>(&QTimer::start));
            QObject::connect(reply, &QNetworkReply::uploadProgress, idle, qOverload<>(&QTimer::start));
            QObject::connect(reply, &QNetworkReply::finished, idle, &QTimer::stop);
            idle->start();
        }
    };
    if (isMainThread()) {
        launch();
    } else {
        dispatch_async_main(std::move(launch));
    }
}

}  // namespace

Ref<HttpClient> HttpClient::manager() { return std::make_shared<HttpClient>(); }

QByteArray HttpClient::queryStringFromParameters(const Ref<NSDictionary>& parameters) {
    QByteArray out;
    for (const auto& [key, value] : flatten(parameters)) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(key);
        out += '=';
        out += QUrl::toPercentEncoding(valueText(value));
    }
    return out;
}

void HttpClient::GET(const Ref<NSString>& URLString, const Ref<NSDictionary>& parameters, SuccessBlock success,
                     FailureBlock failure) const {
    Handlers handlers{serialization_, std::move(success), std::move(failure)};
    const auto url = requestURL(URLString, queryStringFromParameters(parameters), handlers);
    if (!url) return;
    start(QNetworkRequest(*url), QByteArrayLiteral("GET"), nullptr, nullptr, timeout_, std::move(handlers));
}

void HttpClient::POST(const Ref<NSString>& URLString, const Ref<NSDictionary>& parameters, SuccessBlock success,
                      FailureBlock failure) const {
    Handlers handlers{serialization_, std::move(success), std::move(failure)};
    const auto url = requestURL(URLString, {}, handlers);
    if (!url) return;
    QNetworkRequest request(*url);
    if (!parameters) {
        start(std::move(request), QByteArrayLiteral("POST"), nullptr, nullptr, timeout_, std::move(handlers));
        return;
    }
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    const QByteArray body = queryStringFromParameters(parameters);
    start(std::move(request), QByteArrayLiteral("POST"), &body, nullptr, timeout_, std::move(handlers));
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
        failLater(handlers, makeError(NSURLErrorDomain, NSURLErrorBadURL,
                                      QStringLiteral("A multipart header holds a line break."), *url));
        return;
    }

    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& part : formData.parts()) {
        QHttpPart httpPart;
        for (const auto& [name, value] : part.headers) httpPart.setRawHeader(name, value);
        httpPart.setBody(part.body);
        multipart->append(httpPart);
    }
    start(QNetworkRequest(*url), QByteArrayLiteral("POST"), nullptr, multipart, timeout_, std::move(handlers));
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
