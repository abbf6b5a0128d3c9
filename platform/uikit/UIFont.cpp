/*
 * Describes fonts by family, point size and a bold flag, and turns them into a QFont on demand.
 * The fontconfig read may start early on a background thread; systemFontFamily waits for it before
 * asking Qt's font database, and the system family and the emoji fallback are each looked up once
 * and then cached.
 */
#include "UIFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

#include <cmath>
#include <future>

#include <fontconfig/fontconfig.h>

namespace {

std::future<void>& fontConfigurationRead() {
    static std::future<void> read;
    return read;
}

}  // namespace

void UIFont::beginReadingFontConfiguration() {
    auto& read = fontConfigurationRead();
    // A valid future means the read has already been started, so later calls do nothing.
    if (read.valid()) return;
    // The same call Qt's font database makes first; fontconfig keeps the result for the process.
    read = std::async(std::launch::async, [] { FcInit(); });
}

UIFont::UIFont(QString familyName, CGFloat pointSize, bool bold)
    : family_(std::move(familyName)), pointSize_(pointSize), bold_(bold) {}

QString UIFont::systemFontFamily() {
    static const QString family = [] {
        // Qt would read the configuration a second time while the first reading is under way.
        if (auto& read = fontConfigurationRead(); read.valid()) read.wait();
        const QStringList families = QFontDatabase::families();
        // Candidates are tried in order and the first installed one wins; if none is installed,
        // Qt's default family is used.
        for (const char* candidate : {"Noto Sans CJK SC", "Noto Sans SC", "DejaVu Sans"})
            if (families.contains(QLatin1String(candidate))) return QString::fromLatin1(candidate);
        return QFont().family();
    }();
    return family;
}

Ref<UIFont> UIFont::systemFontOfSize(CGFloat fontSize) {
    return std::make_shared<UIFont>(systemFontFamily(), fontSize, false);
}

Ref<UIFont> UIFont::boldSystemFontOfSize(CGFloat fontSize) {
    return std::make_shared<UIFont>(systemFontFamily(), fontSize, true);
}

Ref<UIFont> UIFont::fontWithName(const QString& fontName, CGFloat fontSize) {
    QString family = fontName;
    bool bold = false;
    // A trailing "-Bold" is the bold form that fontName produces: "DejaVu Sans-Bold" becomes
    // family "DejaVu Sans" with bold set.
    if (family.endsWith(QLatin1String("-Bold"))) {
        family.chop(5);
        bold = true;
    }
    if (!QFontDatabase::families().contains(family)) return nullptr;
    return std::make_shared<UIFont>(family, fontSize, bold);
}

Ref<UIFont> UIFont::fontWithSize(CGFloat fontSize) const { return std::make_shared<UIFont>(family_, fontSize, bold_); }

QString UIFont::fontName() const { return bold_ ? family_ + QStringLiteral("-Bold") : family_; }

QFont UIFont::qFont() const {
    // Emoji come from the colour emoji font, as on the phone, rather than from the first
    // installed font that has a black-and-white drawing of them.
    static const QString emoji = [] {
        const QString family = QStringLiteral("Noto Color Emoji");
        return QFontDatabase::families().contains(family) ? family : QString();
    }();
    QFont font;
    font.setFamilies(emoji.isEmpty() ? QStringList{family_} : QStringList{family_, emoji});
    // Points become whole pixels, at least 1: 14.6 gives 15 and 0.3 gives 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize_))));
    font.setBold(bold_);
    return font;
}

CGFloat UIFont::lineHeight() const { return QFontMetricsF(qFont()).height(); }

QString UIFont::description() const {
    return QStringLiteral("<UICTFont> font-family: \"%1\"; font-weight: %2; font-size: %3pt")
        .arg(family_, bold_ ? QStringLiteral("bold") : QStringLiteral("normal"))
        .arg(pointSize_);
}

bool UIFont::isEqual(const NSObject& other) const {
    const auto* o = dynamic_cast<const UIFont*>(&other);
    // Point sizes compare exactly, so 15 and 15.0001 are different fonts.
    return o && o->family_ == family_ && o->pointSize_ == pointSize_ && o->bold_ == bold_;
}

// Uses the same three fields as isEqual, so equal fonts hash alike.
std::size_t UIFont::hash() const { return qHash(family_) ^ std::hash<CGFloat>{}(pointSize_) ^ (bold_ ? 1 : 0); }
