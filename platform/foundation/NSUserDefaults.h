#pragma once
// User defaults kept in a property-list file in the data folder
// (<data folder>/Preferences.plist), written atomically on synchronize and after changes.
// A file that exists but cannot be read is never written over: changes then last for the run.
// One that is no property list is moved aside (Preferences.plist.corrupt, -2, ...) first.
// Failed writes are told on the console with the file and the reason.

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

    // Writes pending changes to the file; false when the file could not be written (or is kept
    // from being written over because it could not be read).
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
    // Why the file must not be written over; empty when it may.
    mutable QString unreadable_;
};
