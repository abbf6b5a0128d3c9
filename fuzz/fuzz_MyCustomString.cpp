// Runs every string helper on any text and checks each against a definition of its own:
// - absoluteString is the text without white space and line ends at either end;
// - onlyIntegerString is the text's ASCII digits in order (an empty text gives itself);
// - md5_32Bit_String is 32 upper-case hex digits, OpenSSL's MD5 of the UTF-8 bytes up to the
//   first zero byte whenever the text has a UTF-8 form;
// - pinyinString leaves plain ASCII text as it is;
// - the three pattern tests answer as the standard library's ECMAScript regex does on short
//   ASCII text (where ICU's \d and [0-9] agree);
// - dictionary gives nil, a mutable dictionary or a mutable array.

#include "FuzzCheck.h"
#include "FuzzText.h"
#include "MyCustomString.h"

#include <openssl/evp.h>

#include <map>
#include <regex>
#include <string>

namespace {

bool hasUtf8Form(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

QString md5Hex(const QByteArray& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    FUZZ_REQUIRE(EVP_Digest(bytes.constData(), static_cast<std::size_t>(bytes.size()), digest, &length, EVP_md5(),
                            nullptr) == 1 &&
                     length == 16,
                 "OpenSSL's MD5 failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), 16).toHex().toUpper());
}

void checkMd5(const QString& text, const Ref<NSString>& md5) {
    FUZZ_REQUIRE(md5 && md5->length() == 32, "md5_32Bit_String is not 32 characters");
    for (QChar c : md5->qString())
        FUZZ_REQUIRE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'), "md5_32Bit_String is not upper-case hex");
    if (!hasUtf8Form(text)) return;  // what an unpaired surrogate hashes as is ours to choose
    QByteArray utf8 = text.toUtf8();
    if (const qsizetype zero = utf8.indexOf('\0'); zero >= 0) utf8.truncate(zero);
    if (md5->qString() != md5Hex(utf8))
        FUZZ_FAIL("md5_32Bit_String gave %s, OpenSSL %s", qPrintable(md5->qString()), qPrintable(md5Hex(utf8)));
}

bool regexMatches(const char* pattern, const std::string& text) {
    static std::map<const char*, std::regex> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end()) it = compiled.emplace(pattern, std::regex(pattern, std::regex::ECMAScript)).first;
    return std::regex_match(text, it->second);
}

void checkPatterns(const Ref<NSString>& string, const QString& text) {
    const auto receiver = NSString::string();
    const bool email = MyCustomString::isValidateEmail(receiver, string);
    const bool mobile = MyCustomString::isValidateMobile(receiver, string);
    const bool qq = MyCustomString::isValidateQQ(receiver, string);
    bool ascii = text.size() <= 64;
    for (QChar c : text) ascii = ascii && c.unicode() > 0 && c.unicode() < 0x80;
    if (!ascii) return;
    const std::string s = text.toStdString();
    FUZZ_REQUIRE(email == regexMatches(R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})", s),
                 "isValidateEmail: disagrees with the pattern");
    FUZZ_REQUIRE(mobile == (regexMatches(R"(^((13[0-9])|(15[^4,\D])|(18[0,0-9]))\d{8}$)", s) ||
                            regexMatches(R"(^1(7[0-9])\d{8}$)", s)),
                 "isValidateMobile: disagrees with the patterns");
    FUZZ_REQUIRE(qq == regexMatches(R"(^[1-9](\d){4,9}$)", s), "isValidateQQ: disagrees with the pattern");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzzText(data, size);
    const Ref<NSString> string = NSStr(text);

    const auto trimmed = MyCustomString::absoluteString(string);
    FUZZ_REQUIRE(trimmed && trimmed->qString() == trimmedOfWhiteSpace(text),
                 "absoluteString is not the text without white space at its ends");

    const auto digits = MyCustomString::onlyIntegerString(string);
    if (text.isEmpty()) {
        FUZZ_REQUIRE(digits == string, "onlyIntegerString of an empty text is not that text");
    } else {
        QString expected;
        for (QChar c : text)
            if (c >= u'0' && c <= u'9') expected.append(c);
        FUZZ_REQUIRE(digits && digits->qString() == expected, "onlyIntegerString is not the ASCII digits in order");
    }

    checkMd5(text, MyCustomString::md5_32Bit_String(string));

    const auto latin = MyCustomString::pinyinString(string);
    FUZZ_REQUIRE(latin != nullptr, "pinyinString is nil");
    bool printableAscii = true;
    for (QChar c : text) printableAscii = printableAscii && c >= u' ' && c <= u'~';
    if (printableAscii && latin->qString() != text)
        FUZZ_FAIL("pinyinString changed ASCII text \"%s\" to \"%s\"", qPrintable(text), qPrintable(latin->qString()));

    checkPatterns(string, text);

    const id json = MyCustomString::dictionary(string);
    FUZZ_REQUIRE(!json || isKindOf<NSMutableDictionary>(json) || isKindOf<NSMutableArray>(json),
                 "dictionary gave something other than a mutable dictionary or array");
    return 0;
}
