#pragma once
// Predicates of the form "SELF MATCHES %@" (optionally MATCHES[c], [d] or [cd]): the whole
// string must match the ICU regular expression, with or without anchors in the pattern.
// Other predicate forms are not needed here; predicateWithFormat gives nil for them.

#include "NSString.h"

#include <initializer_list>
#include <memory>
#include <vector>

class NSPredicate : public NSObject {
public:
    // nil (and a warning naming the format) when the format is not a supported predicate.
    static Ref<NSPredicate> predicateWithFormat(const QString& format, std::initializer_list<id> arguments = {});

    // False for anything but a string, for a pattern ICU rejects, and for a string without a
    // UTF-16 match of the whole.
    bool evaluateWithObject(const id& object) const;
    bool evaluateWithObject(const QString& text) const;

    const QString& predicateFormat() const { return format_; }
    QString className() const override { return QStringLiteral("NSComparisonPredicate"); }
    QString description() const override { return format_; }

    struct Impl;
    NSPredicate(QString format, std::shared_ptr<Impl> impl);
    ~NSPredicate() override;

private:
    QString format_;
    std::shared_ptr<Impl> impl_;
};
