#pragma once
// HttpTransfer: one request of HttpClient that Qt's access manager carries (https, or through a
// proxy), while it is in flight. It takes the answer's body in as it arrives (decoded, within
// the size limit), fails the request when no byte moves for the idle timeout, and calls exactly
// one of the two handlers. It lives as a child of its reply.
// Its static functions turn an answer into the handlers' outcome for both ways of sending.

#include "HttpBodyDecoder.h"
#include "HttpClient.h"
#include "HttpRequest.h"

#include <QNetworkReply>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

class QTimer;

class HttpTransfer : public QObject {
public:
    using Handlers = HttpHandlers;

    // Hands the request to the shared access manager (main thread only).
    static void start(HttpRequest request);

    // timeout: seconds without a byte moving (0 or less: none); maximumResponseSize: decoded bytes.
    HttpTransfer(QNetworkReply* reply, Handlers handlers, NSTimeInterval timeout, qint64 maximumResponseSize);
    ~HttpTransfer() override;

    // An error of the client's kind: NSURLErrorDomain and friends, naming the address without its
    // query, so that no parameter (which may be a key) reaches a message.
    static Ref<NSError> makeError(QString domain, NSInteger code, QString text, const QUrl& url,
                                  std::optional<int> status = std::nullopt);
    // A failure to reach the server or to get its answer, by Qt's name for it.
    static Ref<NSError> transportError(QNetworkReply::NetworkError error, const QUrl& url);
    // An answer whose status is not a success.
    static Ref<NSError> statusError(const QUrl& url, int status, const QByteArray& reason);
    // A body that the decoder could not take (too large, or not decodable).
    static Ref<NSError> bodyError(HttpBodyDecoder::Status status, qint64 maximumResponseSize, const QUrl& url,
                                  int httpStatus);
    // A successful answer's whole decoded body, handed to the success handler as the
    // serialization asks (or to the failure handler when it is no JSON).
    static void deliver(const Handlers& handlers, QByteArray body, const QUrl& url, int status);
    // The idle timeout in milliseconds for Qt's timers; 0 for none.
    static int timeoutMilliseconds(NSTimeInterval seconds);
    static bool isSuccessStatus(int status) { return status >= 200 && status <= 299; }

private:
    void noteActivity();
    void onReadyRead();
    // Takes what has arrived into the decoder; false when the body cannot be had.
    bool takeAvailable();
    void onIdle();
    void onFinished();
    void fail(Ref<NSError> error);
    Ref<NSError> bodyError() const;
    int status() const;

    QNetworkReply* reply_;
    Handlers handlers_;
    qint64 maximumResponseSize_;
    std::unique_ptr<HttpBodyDecoder> decoder_;
    QByteArray piece_;
    QTimer* idle_ = nullptr;
    bool timedOut_ = false;
    bool done_ = false;
};
