#pragma once
// The client of the content server: form POST, GET and multipart POST that add the common
// parameters and an MD5 signature to the caller's dictionary, show the network-activity
// indicator while a request runs, hand the null-free JSON of a successful answer to the success
// block and show "网络不可用" on failure. The API key and the signing secret are the settings
// RequestAppKey and RequestSigningSecret.

#include "Foundation.h"
#include "HttpClient.h"

#include <functional>

// The null-free JSON value of the response body, or nil when the body gave no JSON value.
using RequestSuccessBlock = std::function<void(const id& responseObject)>;
// The HTTP client's error, after "网络不可用" has been shown.
using RequestFailureBlock = std::function<void(const Ref<NSError>& error)>;

class TTRequestOperationManager : public NSObject {
public:
    // A shared instance that nothing needs; every operation is a class operation.
    static Ref<TTRequestOperationManager> defaultManager();

    // The dictionary (may be nil) is changed in place: it keeps the common entries and "sign".
    // Without a dictionary the request carries no parameters at all.
    static void POST(const Ref<NSString>& URLString, const Ref<NSMutableDictionary>& parameters,
                     RequestSuccessBlock success, RequestFailureBlock failure);
    static void GET(const Ref<NSString>& URLString, const Ref<NSMutableDictionary>& parameters,
                    RequestSuccessBlock success, RequestFailureBlock failure);
    // POST:parameters:constructingBodyWithBlock:Success:Failure: — multipart, the block is the
    // HTTP client's own.
    static void POST(const Ref<NSString>& URLString, const Ref<NSMutableDictionary>& parameters,
                     HttpClient::ConstructingBodyBlock block, RequestSuccessBlock success, RequestFailureBlock failure);

    // The text that is signed: the API key, then key and value of every entry whose text value is
    // not empty, keys in the current locale's order, then the signing secret. Empty for nil or an
    // empty dictionary.
    static Ref<NSString> serializeDictionary(const Ref<NSDictionary>& dictionary);

    QString className() const override { return QStringLiteral("TTRequestOperationManager"); }
};
