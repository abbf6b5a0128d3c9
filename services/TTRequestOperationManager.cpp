#include "TTRequestOperationManager.h"

#include "MyCustomDictionary.h"
#include "MyCustomObject.h"
#include "MyCustomString.h"
#include "ProgressIndicator.h"
#include "UIApplication.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kNetworkUnavailable = QStringLiteral("网络不可用");
constexpr NSTimeInterval kRequestTimeout = 10;

Ref<TTRequestOperationManager> sharedManager;

QString appKey() { return NSBundle::mainBundle().stringForKey(QStringLiteral("RequestAppKey")); }
QString signingSecret() { return NSBundle::mainBundle().stringForKey(QStringLiteral("RequestSigningSecret")); }

void setNetworkActivityIndicatorVisible(bool visible) {
    UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(visible);
}

// A positive number from the settings, or the fallback when the setting is absent or no such
// number.
double positiveSetting(const QString& key, double fallback) {
    bool ok = false;
    const double value = NSBundle::mainBundle().stringForKey(key).toDouble(&ok);
    return ok && value > 0 ? value : fallback;
}

// The timeout and the size limit are settings, so that a slow network or a test can change them.
Ref<HttpClient> makeClient() {
    auto client = HttpClient::manager();
    client->setResponseSerialization(HttpResponseSerialization::RawData);
    client->setTimeoutInterval(positiveSetting(QStringLiteral("RequestTimeoutInterval"), kRequestTimeout));
    client->setMaximumResponseSize(static_cast<qint64>(positiveSetting(
        QStringLiteral("RequestMaximumResponseSize"), static_cast<double>(HttpClient::kDefaultMaximumResponseSize))));
    return client;
}

// The common entries, each replacing the caller's entry of the same key, then "sign" over the
// dictionary as it stands (an old "sign" included).
void addCommonParametersAndSign(const Ref<NSMutableDictionary>& parameters) {
    if (!parameters) return;
    parameters->setObject(NSStr(QStringLiteral("ios")), QStringLiteral("client"));
    parameters->setObject(NSStr(QString::asprintf("%.0f", NSDate::date()->timeIntervalSince1970())),
                          QStringLiteral("timestamp"));
    parameters->setObject(NSStr(appKey()), QStringLiteral("app_key"));
    parameters->setObject(NSStr(QStringLiteral("v1")), QStringLiteral("v"));
    parameters->setObject(NSStr(QStringLiteral("md5")), QStringLiteral("sign_method"));
    const Ref<NSString> base = TTRequestOperationManager::serializeDictionary(parameters);
    parameters->setObject(MyCustomString::md5_32Bit_String(MyCustomString::absoluteString(base)),
                          QStringLiteral("sign"));
}

HttpClient::SuccessBlock successHandler(RequestSuccessBlock success) {
    return [success = std::move(success)](id responseObject) {
        // The body, the parsed tree and the cleaned tree of a large answer each take many times
        // the body's size: each goes as soon as the next is made, and the parsed tree, held here
        // only, gives its containers' content to the cleaned one.
        id json;
        if (const auto data = as<NSData>(std::exchange(responseObject, nullptr)))
            json = NSJSONSerialization::JSONObjectWithData(data, 0, nullptr);
        const id clean = MyCustomObject::noNullObject(std::move(json));
        if (success) success(clean);
        setNetworkActivityIndicatorVisible(false);
    };
}

HttpClient::FailureBlock failureHandler(RequestFailureBlock failure) {
    return [failure = std::move(failure)](const Ref<NSError>& error) {
        ProgressIndicator::showErrorWithStatus(NSStr(kNetworkUnavailable));
        if (failure) failure(error);
        setNetworkActivityIndicatorVisible(false);
    };
}

HttpClient::FailureBlock multipartFailureHandler(RequestFailureBlock failure) {
    return [failure = std::move(failure)](const Ref<NSError>& error) {
        ProgressIndicator::dismiss();
        setNetworkActivityIndicatorVisible(false);
        ProgressIndicator::showErrorWithStatus(NSStr(kNetworkUnavailable));
        if (failure) failure(error);
    };
}

Ref<NSString> keyText(const id& key) {
    if (auto text = as<NSString>(key)) return text;
    return NSStr(describe(key));
}

}  // namespace

Ref<TTRequestOperationManager> TTRequestOperationManager::defaultManager() {
    if (!sharedManager) sharedManager = std::make_shared<TTRequestOperationManager>();
    return sharedManager;
}

void TTRequestOperationManager::POST(const Ref<NSString>& URLString, const Ref<NSMutableDictionary>& parameters,
                                     RequestSuccessBlock success, RequestFailureBlock failure) {
    setNetworkActivityIndicatorVisible(true);
    const Ref<HttpClient> client = makeClient();
    addCommonParametersAndSign(parameters);
    client->POST(URLString, parameters, successHandler(std::move(success)), failureHandler(std::move(failure)));
}

void TTRequestOperationManager::GET(const Ref<NSString>& URLString, const Ref<NSMutableDictionary>& parameters,
                                    RequestSuccessBlock success, RequestFailureBlock failure) {
    setNetworkActivityIndicatorVisible(true);
    const Ref<HttpClient> client = makeClient();
    addCommonParametersAndSign(parameters);
    client->GET(URLString, parameters, successHandler(std::move(success)), failureHandler(std::move(failure)));
}

void TTRequestOperationManager::POST(const Ref<NSString>& URLString, const Ref<NSMutableDictionary>& parameters,
                                     HttpClient::ConstructingBodyBlock block, RequestSuccessBlock success,
                                     RequestFailureBlock failure) {
    const Ref<HttpClient> client = makeClient();
    setNetworkActivityIndicatorVisible(true);
    addCommonParametersAndSign(parameters);
    client->POST(URLString, parameters, std::move(block), successHandler(std::move(success)),
                 multipartFailureHandler(std::move(failure)));
}

Ref<NSString> TTRequestOperationManager::serializeDictionary(const Ref<NSDictionary>& dictionary) {
    if (!dictionary || dictionary->count() == 0) return NSString::string();
    // Each key's text is made once, not at every comparison of the sort.
    std::vector<std::pair<Ref<NSString>, id>> keys;
    keys.reserve(dictionary->count());
    for (const auto& [key, value] : dictionary->entries()) keys.emplace_back(keyText(key), key);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return a.first->localizedCompare(b.first) == NSOrderedAscending;
    });
    auto base = NSMutableString::stringWithString(appKey());
    for (const auto& [text, key] : keys) {
        const Ref<NSString> value = MyCustomDictionary::stringForKey(dictionary, key);
        if (value->length() == 0) continue;
        base->appendString(describe(key));
        base->appendString(value);
    }
    base->appendString(signingSecret());
    return base;
}
