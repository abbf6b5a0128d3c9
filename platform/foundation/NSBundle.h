#pragma once
// The application package's settings (its property list) and resources.
//
// Settings are read at first use from the package's Info.plist (compiled into the
// program as the Qt resource ":/Info.plist"), then overridden by the user settings
// file ($XDG_CONFIG_HOME/quorvel/settings.plist, or the file named by
// QUORVEL_SETTINGS_FILE), then by environment variables QUORVEL_<Key>
// (for example QUORVEL_ContentServerRoot). Values may be secrets: never log them.

#include "NSDictionary.h"
#include "NSString.h"

#include <QHash>

class NSBundle {
public:
    static NSBundle& mainBundle();

    // The setting's value, or nil when no layer sets it.
    id objectForInfoDictionaryKey(const QString& key) const;
    // The setting as text; empty when unset.
    QString stringForKey(const QString& key) const;
    // The setting CFBundleIdentifier as text (empty when unset), worked out once per reading of
    // the layers: the address book asks for it on every handle.
    QString bundleIdentifier() const;
    // The path of a resource file, e.g. ":/images/cell_2.png"; empty when none exists.
    QString pathForResource(const QString& name, const QString& type) const;

    // Reads the layers again (tests change the environment between cases).
    void reload();

private:
    NSBundle();
    Ref<NSDictionary> settings_;
    mutable QHash<QString, QString> texts_;  // stringForKey's answers since the last reading
    QString bundleIdentifier_;
};

// The per-user data folder: $QUORVEL_DATA_DIR, else $XDG_DATA_HOME/quorvel
// (~/.local/share/quorvel). Created on first use. Worked out again only when one of the
// variables it comes from has changed (tests point it at a folder of their own per case).
QString dataDirectory();
