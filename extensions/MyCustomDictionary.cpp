#include "MyCustomDictionary.h"

#include <array>

namespace MyCustomDictionary {
namespace {
id lookUp(const Ref<NSDictionary>& dictionary, const id& key) {
    return dictionary ? dictionary->objectForKey(key) : nullptr;
}
}  // namespace

QString stringForValue(const id& value) {
    QString text = describe(value);
    static const std::array<QLatin1String, 5> nullTexts = {QLatin1String("<null>"), QLatin1String("<NULL>"),
                                                           QLatin1String("NULL"), QLatin1String("null"),
                                                           QLatin1String("(null)")};
    for (const auto& n : nullTexts)
        if (text == n) return QString();
    return text;
}

Ref<NSString> stringForKey(const Ref<NSDictionary>& dictionary, const id& key) {
    return NSString::stringWithString(stringForValue(lookUp(dictionary, key)));
}

Ref<NSString> stringForKey(const Ref<NSDictionary>& dictionary, const QString& key) {
    return stringForKey(dictionary, NSStr(key));
}

Ref<NSDictionary> dictionaryForKey(const Ref<NSDictionary>& dictionary, const id& key) {
    if (auto value = as<NSDictionary>(lookUp(dictionary, key))) return value;
    return NSDictionary::dictionary();
}

Ref<NSDictionary> dictionaryForKey(const Ref<NSDictionary>& dictionary, const QString& key) {
    return dictionaryForKey(dictionary, NSStr(key));
}

Ref<NSArray> arrayForKey(const Ref<NSDictionary>& dictionary, const id& key) {
    if (auto value = as<NSArray>(lookUp(dictionary, key))) return value;
    return NSArray::array();
}

Ref<NSArray> arrayForKey(const Ref<NSDictionary>& dictionary, const QString& key) {
    return arrayForKey(dictionary, NSStr(key));
}

Ref<NSString> json_String(const Ref<NSDictionary>& dictionary) {
    const auto data =
        NSJSONSerialization::dataWithJSONObject(dictionary ? dictionary : NSDictionary::dictionary(), 0, nullptr);
    if (!data) return nullptr;
    return NSString::stringWithUTF8Bytes(data->bytes());
}

Ref<NSMutableData> xmlPostData(const Ref<NSDictionary>& dictionary) {
    auto data = NSMutableData::data();
    if (!dictionary || dictionary->count() == 0) return data;
    QByteArray body("<xml>");
    for (const auto& [key, value] : dictionary->entries()) {
        const Ref<NSString> text = stringForKey(dictionary, key);
        if (text->length() == 0) continue;
        const QByteArray name = describe(key).toUtf8();
        body += '<' + name + '>' + text->qString().toUtf8() + "</" + name + '>';
    }
    body += "</xml>";
    data->appendData(body);
    return data;
}

}  // namespace MyCustomDictionary
