#pragma once
// Locales by ICU identifier ("zh_CN", "en_US_POSIX").

#include "NSString.h"

class NSLocale : public NSObject {
public:
    explicit NSLocale(QString identifier) : identifier_(std::move(identifier)) {}

    // The user's locale: ICU's default, which follows LC_ALL / LC_MESSAGES / LANG.
    static Ref<NSLocale> currentLocale();
    static Ref<NSLocale> localeWithLocaleIdentifier(const QString& identifier) {
        return std::make_shared<NSLocale>(identifier);
    }

    const QString& localeIdentifier() const { return identifier_; }

    QString className() const override { return QStringLiteral("__NSCFLocale"); }
    QString description() const override { return identifier_; }

private:
    QString identifier_;
};
