#pragma once
#include "NSDictionary.h"
#include "NSString.h"

class NSError : public NSObject {
public:
    NSError(QString domain, NSInteger code, QString localizedDescription, Ref<NSDictionary> userInfo = nullptr)
        : domain_(std::move(domain)),
          code_(code),
          text_(std::move(localizedDescription)),
          userInfo_(std::move(userInfo)) {}
    static Ref<NSError> errorWithDomain(QString domain, NSInteger code, QString text,
                                        Ref<NSDictionary> userInfo = nullptr) {
        return std::make_shared<NSError>(std::move(domain), code, std::move(text), std::move(userInfo));
    }

    const QString& domain() const { return domain_; }
    NSInteger code() const { return code_; }
    const QString& localizedDescription() const { return text_; }
    const Ref<NSDictionary>& userInfo() const { return userInfo_; }

    QString className() const override { return QStringLiteral("NSError"); }
    QString description() const override;

private:
    QString domain_;
    NSInteger code_;
    QString text_;
    Ref<NSDictionary> userInfo_;
};

// userInfo keys: the error that caused this one, and the file it concerns.
inline const QString NSUnderlyingErrorKey = QStringLiteral("NSUnderlyingError");
inline const QString NSFilePathErrorKey = QStringLiteral("NSFilePath");

// The platform's URL-loading error domain and the codes this system meets.
inline const QString NSURLErrorDomain = QStringLiteral("NSURLErrorDomain");
constexpr NSInteger NSURLErrorCancelled = -999;
constexpr NSInteger NSURLErrorTimedOut = -1001;
constexpr NSInteger NSURLErrorCannotConnectToHost = -1004;
constexpr NSInteger NSURLErrorNetworkConnectionLost = -1005;
constexpr NSInteger NSURLErrorHTTPTooManyRedirects = -1007;
constexpr NSInteger NSURLErrorBadServerResponse = -1011;
constexpr NSInteger NSURLErrorCannotDecodeContentData = -1016;
constexpr NSInteger NSURLErrorDataLengthExceedsMaximum = -1103;
constexpr NSInteger NSURLErrorUnknown = -1;
constexpr NSInteger NSURLErrorBadURL = -1000;
constexpr NSInteger NSURLErrorUnsupportedURL = -1002;
constexpr NSInteger NSURLErrorCannotFindHost = -1003;
constexpr NSInteger NSURLErrorNotConnectedToInternet = -1009;
constexpr NSInteger NSURLErrorSecureConnectionFailed = -1200;
constexpr NSInteger NSURLErrorServerCertificateUntrusted = -1202;
