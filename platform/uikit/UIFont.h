#pragma once
// UIFont over QFont. Sizes are in points; one point is one device-independent pixel, so a
// font of size 15 draws 15-pixel glyphs. The system font is the CJK sans-serif installed with
// the package (Noto Sans CJK SC), so every Chinese text renders, offscreen too.

#include "CGGeometry.h"
#include "NSObject.h"

#include <QFont>

class UIFont : public NSObject {
public:
    UIFont(QString familyName, CGFloat pointSize, bool bold);

    static Ref<UIFont> systemFontOfSize(CGFloat fontSize);
    static Ref<UIFont> boldSystemFontOfSize(CGFloat fontSize);
    // A font of the named family; nil when no such family is installed.
    static Ref<UIFont> fontWithName(const QString& fontName, CGFloat fontSize);
    // The family that systemFontOfSize uses.
    static QString systemFontFamily();
    // Starts reading the system's font configuration on a thread of its own, so that the first
    // font lookup finds it read. Reading it (dozens of configuration files) is the largest
    // single piece of a start; meanwhile the start goes on with what needs no font.
    static void beginReadingFontConfiguration();

    Ref<UIFont> fontWithSize(CGFloat fontSize) const;
    CGFloat pointSize() const { return pointSize_; }
    QString familyName() const { return family_; }
    QString fontName() const;
    bool isBold() const { return bold_; }
    CGFloat lineHeight() const;

    QFont qFont() const;

    QString className() const override { return QStringLiteral("UICTFont"); }
    QString description() const override;
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override;

private:
    QString family_;
    CGFloat pointSize_;
    bool bold_;
};
