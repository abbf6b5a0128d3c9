#pragma once
// Interface files: Qt Designer .ui files in resources/, compiled in at ":/<Name>.ui" (see the
// top of UIKit.h for how they name classes, outlets, actions and delegates).

#include "NSArray.h"
#include "NSDictionary.h"
#include "NSString.h"

class UINib : public NSObject {
public:
    explicit UINib(QString name) : name_(std::move(name)) {}

    // The named file of the package; instantiating a missing file gives nil.
    static Ref<UINib> nibWithNibName(const Ref<NSString>& name);
    static bool existsNibNamed(const Ref<NSString>& name);
    // The resource path of the named file.
    static QString pathForNibNamed(const QString& name);
    // Loads the reader of interface files (a module of its own, with Qt UI Tools) now rather
    // than with the first file: a start calls it while it waits for the font configuration.
    static void loadReader();

    // Makes the file's objects, connects outlets, actions and delegates to owner (and to the
    // top-level object's own outlets), sends awakeFromNib, and gives the top-level objects
    // (a .ui file has one: its top widget). nil when the file is missing or unreadable.
    Ref<NSArray> instantiateWithOwner(const id& owner, const Ref<NSDictionary>& options) const;

    const QString& name() const { return name_; }
    QString className() const override { return QStringLiteral("UINib"); }

private:
    QString name_;
};
