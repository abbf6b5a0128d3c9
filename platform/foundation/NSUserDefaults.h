#pragma once
// User defaults kept in a property-list file in the data folder
// (<data folder>/Preferences.plist), written atomically on synchronize and after changes.

#include "NSDictionary.h"
#include "NSString.h"

#include <mutex>

class NSUserDefaults {
public:
    static NSUserDefaults& standardUserDefaults();

    id objectForKey(const QString& key) const;
    void setObject(id value, const QString& key);  // nil removes the key
    void removeObjectForKey(const QString& key);
    bool boolForKey(const QString& key) const;
    void setBool(bool value, const QString& key);
    Ref<NSString> stringForKey(const QString& key) const;
    Ref<NSDictionary> dictionaryForKey(const QString& key) const;

    // Writes pending changes to the file; false when the file could not be written.
    bool synchronize();

    // Forgets the in-memory state and reads the file again (a relaunch, for tests).
    void resetForTesting();

    // The property-list file this store uses.
    QString filePath() const;

private:
    NSUserDefaults();
    void loadLocked() const;
    bool writeLocked();
    mutable std::mutex mutex_;
    mutable Ref<NSMutableDictionary> values_;
    bool dirty_ = false;
};
