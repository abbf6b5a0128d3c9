#pragma once
// HttpClient: form-encoded GET and POST and multipart POST to a URL string, on Qt Network
// (our own HTTP/1.1 connections for plain http, Qt's access manager for https and proxies).
//
// Every client is cheap: it holds only its configuration, and all clients of a thread share
// one connection pool underneath. A request keeps itself and its two handlers alive until
// exactly one handler has run; handlers always run on the main thread, at a later turn of the
// run loop, never inside the call that started the request.
//
// Bodies sent gzip- or deflate-encoded are decoded as they arrive. A body that does not decode
// fails with NSURLErrorCannotDecodeContentData, one that decodes past the size limit with
// NSURLErrorDataLengthExceedsMaximum, as soon as it passes it; neither is ever handed on.
//
// Statuses 200-299 succeed, whatever the content type. Any other status and every transport
// error fail with an NSError (NSURLErrorDomain and the platform's codes; for a status,
// NSURLErrorBadServerResponse with the status in userInfo under HttpClientStatusCodeKey). Error
// texts and userInfo never carry the query or the body of the request, which may hold keys.

#include "NSData.h"
#include "NSDate.h"
#include "NSDictionary.h"
#include "NSError.h"
#include "NSString.h"

#include <functional>
#include <vector>

class HttpMultipartFormData;

// How a successful response's body reaches the success handler.
enum class HttpResponseSerialization {
    // Decoded as JSON (a top-level object or array); a body that is no JSON fails with
    // NSCocoaErrorDomain 3840. The default, as on the platform.
    JSON,
    // The bytes as they arrived, an NSData (empty for an empty body).
    RawData,
};

// userInfo keys of the client's errors.
inline const QString HttpClientStatusCodeKey = QStringLiteral("HttpClientStatusCode");
inline const QString NSErrorFailingURLStringKey = QStringLiteral("NSErrorFailingURLStringKey");
// The NSURLError codes are in NSError.h.

class HttpClient : public NSObject {
public:
    // responseObject: an NSData (RawData) or the decoded JSON value (JSON).
    // The handler is given the only reference, so that it may let the body go once it is read.
    using SuccessBlock = std::function<void(id responseObject)>;
    using FailureBlock = std::function<void(const Ref<NSError>& error)>;
    using ConstructingBodyBlock = std::function<void(HttpMultipartFormData& formData)>;

    // A new client in the default configuration: no base address, form-encoded parameters,
    // JSON responses, a 60-second timeout, the default size limit.
    static Ref<HttpClient> manager();
    HttpClient() = default;

    HttpResponseSerialization responseSerialization() const { return serialization_; }
    void setResponseSerialization(HttpResponseSerialization serialization) { serialization_ = serialization; }

    // An idle timeout, as the platform's: the request fails when no byte moves for this long
    // (while connecting, sending or receiving), however long the whole transfer takes.
    NSTimeInterval timeoutInterval() const { return timeout_; }
    void setTimeoutInterval(NSTimeInterval seconds) { timeout_ = seconds; }

    // The most decoded bytes a response body may have; a longer one fails the request.
    qint64 maximumResponseSize() const { return maximumResponseSize_; }
    void setMaximumResponseSize(qint64 bytes) { maximumResponseSize_ = bytes; }
    // 128 MiB by default: far above any answer a JSON service gives, far below what would
    // strain a phone's memory.
    static constexpr qint64 kDefaultMaximumResponseSize = 128LL * 1024 * 1024;

    // Parameters go into the query string of the address (appended with '&' when it has one).
    void GET(const Ref<NSString>& URLString, const Ref<NSDictionary>& parameters, SuccessBlock success,
             FailureBlock failure) const;
    // Parameters go into an application/x-www-form-urlencoded body. Without parameters (nil)
    // the request goes out with no body and no content type.
    void POST(const Ref<NSString>& URLString, const Ref<NSDictionary>& parameters, SuccessBlock success,
              FailureBlock failure) const;
    // A multipart/form-data body: one part per parameter, then the parts that block adds.
    void POST(const Ref<NSString>& URLString, const Ref<NSDictionary>& parameters, ConstructingBodyBlock block,
              SuccessBlock success, FailureBlock failure) const;

    // The form encoding of parameters as sent in a body or query: UTF-8, every byte outside
    // A-Z a-z 0-9 - . _ ~ percent-encoded (a space is "%20", a plus "%2B"), pairs in the
    // dictionary's order. Nested dictionaries become "key[inner]", arrays "key[]"; a null is an
    // empty value; any other value is its "%@" text.
    static QByteArray queryStringFromParameters(const Ref<NSDictionary>& parameters);

    QString className() const override { return QStringLiteral("HttpClient"); }

private:
    HttpResponseSerialization serialization_ = HttpResponseSerialization::JSON;
    NSTimeInterval timeout_ = 60;
    qint64 maximumResponseSize_ = kDefaultMaximumResponseSize;
};

// What the body-building block of a multipart POST adds parts to.
class HttpMultipartFormData {
public:
    // A part "Content-Disposition: form-data; name=..." with data as its body.
    void appendPartWithFormData(const Ref<NSData>& data, const Ref<NSString>& name);
    // A file part with a file name and a content type.
    void appendPartWithFileData(const Ref<NSData>& data, const Ref<NSString>& name, const Ref<NSString>& fileName,
                                const Ref<NSString>& mimeType);
    // A part with the given headers (names to texts) and body. A header holding a line break
    // would change the body's structure: the request then fails without being sent.
    void appendPartWithHeaders(const Ref<NSDictionary>& headers, const Ref<NSData>& body);

    struct Part {
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };
    const std::vector<Part>& parts() const { return parts_; }
    bool isValid() const { return valid_; }
    // The multipart/form-data body of the parts, with this boundary between them.
    QByteArray encoded(const QByteArray& boundary) const;

private:
    std::vector<Part> parts_;
    bool valid_ = true;
};
