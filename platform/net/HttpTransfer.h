#pragma once
// HttpTransfer: one request of HttpClient while it is in flight. It takes the answer's body in
// as it arrives (decoded, within the size limit), fails the request when no byte moves for the
// idle timeout, and calls exactly one of the two handlers. It lives as a child of its reply.

#include "HttpClient.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

class HttpBodyDecoder;
class QNetworkReply;
class QTimer;

class HttpTransfer : public QObject {
public:
    struct Handlers {
        HttpResponseSerialization serialization;
        HttpClient::SuccessBlock success;
        HttpClient::FailureBlock failure;
    };

    // timeout: seconds without a byte moving (0 or less: none); maximumResponseSize: decoded bytes.
    HttpTransfer(QNetworkReply* reply, Handlers handlers, NSTimeInterval timeout, qint64 maximumResponseSize);
    ~HttpTransfer() override;

    // An error of the client's kind: NSURLErrorDomain and friends, naming the address without its
    // query, so that no parameter (which may be a key) reaches a message.
    static Ref<NSError> makeError(QString domain, NSInteger code, QString text, const QUrl& url,
                                  std::optional<int> status = std::nullopt);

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
