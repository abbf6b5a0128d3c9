#include "NSPredicate.h"

#include "IcuSupport.h"

#include <QRegularExpression>
#include <QtDebug>

#include <unicode/regex.h>

// A matcher is made per evaluation, so one predicate may be evaluated on several threads.
struct NSPredicate::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;  // null when ICU rejected the pattern
    bool diacriticInsensitive = false;
};

NSPredicate::NSPredicate(QString format, std::shared_ptr<Impl> impl)
    : format_(std::move(format)), impl_(std::move(impl)) {}
NSPredicate::~NSPredicate() = default;

namespace {
QString quoted(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A quoted literal of the format language: '...' or "..." with backslash escapes.
bool unquote(const QString& text, QString* out) {
    if (text.size() < 2 || text.front() != text.back() || (text.front() != u'\'' && text.front() != u'"')) return false;
    out->clear();
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == u'\\' && i + 2 < text.size()) ++i;
        out->append(text[i]);
    }
    return true;
}
}  // namespace

Ref<NSPredicate> NSPredicate::predicateWithFormat(const QString& format, std::initializer_list<id> arguments) {
    static const QRegularExpression grammar(
        QStringLiteral(
            "^\\s*SELF\\s+MATCHES(?:\\[([cd]{1,2})\\])?\\s+(%@|'(?:[^'\\\\]|\\\\.)*'|\"(?:[^\"\\\\]|\\\\.)*\")\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = grammar.match(format);
    QString pattern;
    bool ok = m.hasMatch();
    if (ok) {
        if (m.captured(2) == QLatin1String("%@")) {
            const auto s = arguments.size() == 1 ? as<NSString>(*arguments.begin()) : nullptr;
            ok = s != nullptr;
            if (ok) pattern = s->qString();
        } else {
            ok = unquote(m.captured(2), &pattern);
        }
    }
    if (!ok) {
        qWarning("NSPredicate: unsupported predicate format \"%s\"", qPrintable(format));
        return nullptr;
    }
    const QString flags = m.captured(1).toLower();
    auto impl = std::make_shared<Impl>();
    impl->diacriticInsensitive = flags.contains(u'd');
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    impl->pattern.reset(icu::RegexPattern::compile(
        icusupport::toIcu(pattern), flags.contains(u'c') ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status)) impl->pattern.reset();
    QString text = format;
    if (m.captured(2) == QLatin1String("%@")) text.replace(m.capturedStart(2), 2, quoted(pattern));
    return std::make_shared<NSPredicate>(text, std::move(impl));
}

bool NSPredicate::evaluateWithObject(const id& object) const {
    const auto s = as<NSString>(object);
    return s && evaluateWithObject(s->qString());
}

bool NSPredicate::evaluateWithObject(const QString& text) const {
    if (!impl_->pattern) return false;
    QString subject = text;
    if (impl_->diacriticInsensitive)
        subject = NSString(text).stringByFoldingWithOptions(NSDiacriticInsensitiveSearch, nullptr)->qString();
    const icu::UnicodeString u = icusupport::toIcu(subject);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(u, status));
    if (U_FAILURE(status) || !matcher) return false;
    const bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}
