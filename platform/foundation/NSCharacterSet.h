#pragma once
// Character sets for trimming and scanning, on ICU's Unicode property data.

#include "NSString.h"

#include <memory>

class NSCharacterSet : public NSObject {
public:
    // Tab, U+000A to U+000D, U+0085 and the Unicode space, line and paragraph separators (Zs, Zl, Zp).
    static Ref<NSCharacterSet> whitespaceAndNewlineCharacterSet();
    // Tab and the Unicode space separators (Zs).
    static Ref<NSCharacterSet> whitespaceCharacterSet();
    // The Unicode decimal digits (Nd).
    static Ref<NSCharacterSet> decimalDigitCharacterSet();
    // Exactly the characters (code points) of the string.
    static Ref<NSCharacterSet> characterSetWithCharactersInString(const QString& characters);

    bool characterIsMember(char16_t character) const { return longCharacterIsMember(character); }
    bool longCharacterIsMember(char32_t codePoint) const;
    Ref<NSCharacterSet> invertedSet() const;

    QString className() const override { return QStringLiteral("__NSCFCharacterSet"); }

    struct Impl;
    explicit NSCharacterSet(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

private:
    std::shared_ptr<const Impl> impl_;
};
