#include "HttpTransfer.h"

#include "HttpBodyDecoder.h"
#include "NSJSONSerialization.h"
#include "NSNumber.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <cmath>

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

// The address without query and fragment: what an error may name without leaking parameters.
QString redactedURLString(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// Qt reports HTTP statuses 4xx and 5xx as errors of these ranges; they are answers, not
// transport failures.
bool isStatusError(QNetworkReply::NetworkError error) {
    const int e = static_cast<int>(error);
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
           e == QNetworkReply::ProtocolInvalidOperationError ||
           (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

// The platform's JSON response handling: an object or array; an empty body is no value and no
// error (a 204, say); anything else is an error.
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

}  // namespace

Ref<NSError> HttpTransfer::transportError(QNetworkReply::NetworkError error, const QUrl& url) {
    const auto make = [&url](NSInteger code, const char* text) {
        return HttpTransfer::makeError(NSURLErrorDomain, code, QString::fromLatin1(text), url);
    };
    switch (error) {
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            // The client never cancels a request itself: a cancel is its idle timer firing.
            return make(NSURLErrorTimedOut, "The request timed out.");
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
            return make(NSURLErrorCannotConnectToHost, "Could not connect to the server.");
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ProxyConnectionClosedError:
            return make(NSURLErrorNetworkConnectionLost, "The network connection was lost.");
        case QNetworkReply::HostNotFoundError:
            return make(NSURLErrorCannotFindHost, "A server with the specified hostname could not be found.");
        case QNetworkReply::SslHandshakeFailedError:
            return make(NSURLErrorSecureConnectionFailed, "A TLS error caused the secure connection to fail.");
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return make(NSURLErrorNotConnectedToInternet, "The Internet connection appears to be offline.");
        case QNetworkReply::ProtocolUnknownError:
            return make(NSURLErrorUnsupportedURL, "unsupported URL");
        case QNetworkReply::TooManyRedirectsError:
            return make(NSURLErrorHTTPTooManyRedirects, "too many HTTP redirects");
        case QNetworkReply::ProtocolFailure:
            return make(NSURLErrorBadServerResponse, "The server returned a response that could not be read.");
        default:
            return make(NSURLErrorUnknown, "An unknown network error occurred.");
    }
}

void HttpTransfer::start(HttpRequest request) {
    QNetworkAccessManager* manager = sharedAccessManager();
    if (!manager) return;
    QNetworkRequest networkRequest(request.url);
    // Asking for the encodings ourselves keeps Qt from decoding the body on its own: it would
    // hand on what it cannot decode as if it were the body. HttpTransfer decodes it instead.
    networkRequest.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("gzip, deflate"));
    networkRequest.setMaximumRedirectsAllowed(request.redirectsLeft);
    QNetworkReply* reply = nullptr;
    if (request.contentType.isEmpty() && request.body.isEmpty()) {
        reply = manager->sendCustomRequest(networkRequest, request.method);
    } else {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
        reply = manager->sendCustomRequest(networkRequest, request.method, request.body);
    }
    new HttpTransfer(reply, std::move(request.handlers), request.timeout, request.maximumResponseSize);
}

Ref<NSError> HttpTransfer::statusError(const QUrl& url, int status, const QByteArray& reason) {
    QString text = QString::fromLatin1(reason);
    if (text.isEmpty()) text = QStringLiteral("unexpected status");
    return makeError(NSURLErrorDomain, NSURLErrorBadServerResponse,
                     QStringLiteral("Request failed: %1 (%2)").arg(text).arg(status), url, status);
}

Ref<NSError> HttpTransfer::bodyError(HttpBodyDecoder::Status status, qint64 maximumResponseSize, const QUrl& url,
                                     int httpStatus) {
    if (status == HttpBodyDecoder::Status::TooLarge)
        return makeError(NSURLErrorDomain, NSURLErrorDataLengthExceedsMaximum,
                         QStringLiteral("The response is larger than %1 bytes.").arg(maximumResponseSize), url,
                         httpStatus);
    return makeError(NSURLErrorDomain, NSURLErrorCannotDecodeContentData,
                     QStringLiteral("The response's content could not be decoded."), url, httpStatus);
}

void HttpTransfer::deliver(const Handlers& handlers, QByteArray body, const QUrl& url, int status) {
    id responseObject;
    if (handlers.serialization == HttpResponseSerialization::RawData) {
        responseObject = NSData::dataWithBytes(std::move(body));
    } else if (auto jsonError = decodeJSON(body, responseObject)) {
        jsonError = makeError(jsonError->domain(), jsonError->code(), jsonError->localizedDescription(), url, status);
        if (handlers.failure) handlers.failure(jsonError);
        return;
    }
    if (handlers.success) handlers.success(std::move(responseObject));
}

int HttpTransfer::timeoutMilliseconds(NSTimeInterval seconds) {
    if (!(seconds > 0)) return 0;  // no timeout
    const double ms = std::ceil(seconds * 1000.0);
    return ms > 2.0e9 ? 2000000000 : static_cast<int>(ms);
}

Ref<NSError> HttpTransfer::makeError(QString domain, NSInteger code, QString text, const QUrl& url,
                                     std::optional<int> status) {
    auto info = NSMutableDictionary::dictionary();
    if (url.isValid()) info->setObject(NSStr(redactedURLString(url)), NSErrorFailingURLStringKey);
    if (status) info->setObject(NSNum(*status), HttpClientStatusCodeKey);
    return NSError::errorWithDomain(std::move(domain), code, std::move(text), info);
}

HttpTransfer::HttpTransfer(QNetworkReply* reply, Handlers handlers, NSTimeInterval timeout, qint64 maximumResponseSize)
    : QObject(reply), reply_(reply), handlers_(std::move(handlers)), maximumResponseSize_(maximumResponseSize) {
    // Qt's own buffer stays small: the network waits for us rather than piling up behind us.
    reply_->setReadBufferSize(1024 * 1024);
    connect(reply_, &QNetworkReply::readyRead, this, &HttpTransfer::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &HttpTransfer::onFinished);
    // The idle timer: our own rather than Qt's transfer timeout, whose coarse timer may fire up
    // to 5 % early. Every byte that moves either way starts it again.
    if (const int ms = timeoutMilliseconds(timeout); ms > 0) {
        idle_ = new QTimer(this);
        idle_->setSingleShot(true);
        idle_->setTimerType(Qt::PreciseTimer);
        idle_->setInterval(ms);
        connect(idle_, &QTimer::timeout, this, &HttpTransfer::onIdle);
        connect(reply_, &QNetworkReply::downloadProgress, this, &HttpTransfer::noteActivity);
        connect(reply_, &QNetworkReply::uploadProgress, this, &HttpTransfer::noteActivity);
        idle_->start();
    }
}

HttpTransfer::~HttpTransfer() = default;

void HttpTransfer::noteActivity() {
    if (idle_ && !done_) idle_->start();
}

int HttpTransfer::status() const {
    const QVariant attribute = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return attribute.isValid() ? attribute.toInt() : 0;
}

void HttpTransfer::onReadyRead() {
    noteActivity();
    if (done_) return;
    // The body of a failed answer is never looked at; it is dropped as it comes so that it
    // cannot pile up either.
    if (!isSuccessStatus(status())) {
        reply_->skip(reply_->bytesAvailable());
        return;
    }
    if (!takeAvailable()) fail(bodyError());
}

bool HttpTransfer::takeAvailable() {
    if (!decoder_) {
        decoder_ = std::make_unique<HttpBodyDecoder>(reply_->rawHeader("Content-Encoding"), maximumResponseSize_);
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) decoder_->expectLength(length.toLongLong());
    }
    // In pieces: what has piled up while the main thread was busy may be tens of megabytes, and
    // one read of it all would hold it twice.
    constexpr qint64 kPiece = 256 * 1024;
    if (piece_.size() < kPiece) piece_.resize(kPiece);
    while (reply_->bytesAvailable() > 0 && decoder_->status() == HttpBodyDecoder::Status::Ok) {
        const qint64 n = reply_->read(piece_.data(), kPiece);
        if (n <= 0) break;
        decoder_->append(QByteArrayView(piece_.constData(), n));
    }
    return decoder_->status() == HttpBodyDecoder::Status::Ok;
}

void HttpTransfer::onIdle() {
    if (done_) return;
    timedOut_ = true;
    reply_->abort();
}

Ref<NSError> HttpTransfer::bodyError() const {
    return bodyError(decoder_->status(), maximumResponseSize_, reply_->request().url(), status());
}

// Stops the transfer where it stands and reports the error; the reply's own end that follows
// reports nothing more.
void HttpTransfer::fail(Ref<NSError> error) {
    done_ = true;
    if (idle_) idle_->stop();
    reply_->abort();
    if (handlers_.failure) handlers_.failure(error);
}

void HttpTransfer::onFinished() {
    reply_->deleteLater();
    if (done_) return;
    done_ = true;
    if (idle_) idle_->stop();

    const QUrl url = reply_->request().url();
    const QNetworkReply::NetworkError error = reply_->error();
    const int code = status();
    Ref<NSError> failure;
    if (timedOut_) {
        failure = transportError(QNetworkReply::TimeoutError, url);
    } else if (error != QNetworkReply::NoError && !(isStatusError(error) && code > 0)) {
        failure = transportError(error, url);
    } else if (!isSuccessStatus(code)) {
        failure = statusError(url, code, reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    }
    if (failure) {
        if (handlers_.failure) handlers_.failure(failure);
        return;
    }

    // What arrived with the end itself, then the end of the body's encoding.
    if (!takeAvailable() || decoder_->finish() != HttpBodyDecoder::Status::Ok) {
        if (handlers_.failure) handlers_.failure(bodyError());
        return;
    }

    QByteArray body = decoder_->takeBody();
    decoder_.reset();
    deliver(handlers_, std::move(body), url, code);
}
