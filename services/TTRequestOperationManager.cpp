#include "TTRequestOperationManager.h"

#include "MyCustomDictionary.h"
#include "MyCustomObject.h"
#include "MyCustomString.h"
#include "ProgressIndicator.h"
#include "UIApplication.h"

#include <algorithm>
#include <cmath>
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

// "%.0f" of the time: the nearest whole second. printf rounds the exact value to the nearest,
// a tie to the even one, as nearbyint does in the default rounding mode; a time outside the
// range where a double holds every whole number exactly (or before 1970, where printf writes
// "-0") goes to printf itself.
QString timestampText(NSTimeInterval seconds) {
    if (seconds >= 0 && seconds < 0x1p53) return QString::number(static_cast<qint64>(std::nearbyint(seconds)));
    return QString::asprintf("%.0f", seconds);
}

// The text serializeDictionary: gives, with the API key already read.
Ref<NSString> signatureBaseString(const Ref<NSDictionary>& dictionary, const QString& apiKey) {
    if (!dictionary || dictionary->count() == 0) return NSString::string();
    const auto& entries = dictionary->entries();
    QStringList keys;
    keys.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& entry : entries) keys.append(describe(entry.first));
    const QList<qsizetype> order = NSString::localizedSortOrder(keys);
    // The entry's own value is what stringForKey: finds under its key. The text is written into
    // room made for it at once, its length known beforehand.
    const QString secret = signingSecret();
    std::vector<QString> values;
    values.reserve(static_cast<std::size_t>(order.size()));
    qsizetype length = apiKey.size() + secret.size();
    for (const qsizetype i : order) {
        values.push_back(MyCustomDictionary::stringForValue(entries[static_cast<std::size_t>(i)].second));
        if (!values.back().isEmpty()) length += keys[i].size() + values.back().size();
    }
    QString base(length, Qt::Uninitialized);
    QChar* p = base.data();
    const auto put = [&p](const QString& text) { p = std::copy(text.cbegin(), text.cend(), p); };
    put(apiKey);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const QString& value = values[static_cast<std::size_t>(k)];
        if (value.isEmpty()) continue;
        put(keys[order[k]]);
        put(value);
    }
    put(secret);
    return NSStr(std::move(base));
}

// The common entries, each replacing the caller's entry of the same key, then "sign" over the
// dictionary as it stands (an old "sign" included). Keys and fixed values are immutable strings
// made once, as the platform's literal strings are.
void addCommonParametersAndSign(const Ref<NSMutableDictionary>& parameters) {
    if (!parameters) return;
    parameters->reserve(parameters->count() + 6);
    static const id client = NSStr(QStringLiteral("client"));
    static const id timestamp = NSStr(QStringLiteral("timestamp"));
    static const id app_key = NSStr(QStringLiteral("app_key"));
    static const id v = NSStr(QStringLiteral("v"));
    static const id sign_method = NSStr(QStringLiteral("sign_method"));
    static const id sign = NSStr(QStringLiteral("sign"));
    static const id ios = NSStr(QStringLiteral("ios"));
    static const id v1 = NSStr(QStringLiteral("v1"));
    static const id md5 = NSStr(QStringLiteral("md5"));
    parameters->setObject(ios, client);
    parameters->setObject(NSStr(timestampText(NSDate::date()->timeIntervalSince1970())), timestamp);
    const QString key = appKey();
    parameters->setObject(NSStr(key), app_key);
    parameters->setObject(v1, v);
    parameters->setObject(md5, sign_method);
    const Ref<NSString> base = signatureBaseString(parameters, key);
    parameters->setObject(MyCustomString::md5_32Bit_String(MyCustomString::absoluteString(base)), sign);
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
    return signatureBaseString(dictionary, appKey());
}
