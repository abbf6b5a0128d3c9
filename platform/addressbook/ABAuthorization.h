#pragma once
// The phone's privacy settings for the address book: each application's permission,
// kept in the data folder in "Privacy.sqlite3" (table access: service, client, status),
// so that it outlives the process like the phone's own settings do.
//
// The user changes it as the phone's Settings would, with the quorvel-contacts-access
// command (grant, deny, restrict, reset, show) or the sqlite3 tool; a test presets it
// with setStatusForApplication.

#include "ABAddressBook.h"
#include "ABSQLite.h"

namespace ABAuthorization {

// The name the settings know the running application by: its bundle identifier, or the
// program's name when it has none.
QString currentApplicationIdentifier();
// The name the permission prompt shows: the display name, else the identifier.
QString currentApplicationDisplayName();

// The permission of an application; not determined when it was never set. A settings
// file that cannot be read counts as restricted: nobody gets in on an unreadable answer.
ABAuthorizationStatus statusForApplication(const QString& application);
// The same, from the given settings file; verifyFile first makes sure that the file is still
// the one that was opened (costs a stat, so a handle does it once, not on every save). When
// the file cannot be read (damaged, busy, unreadable) failure says why.
ABAuthorizationStatus statusForApplication(const QString& application, const QString& settingsFile, bool verifyFile,
                                           absql::Failure* failure = nullptr);

// Records the permission; kABAuthorizationStatusNotDetermined forgets it, so that the next
// request asks again. False with the reason in error when the settings cannot be written.
bool setStatusForApplication(const QString& application, ABAuthorizationStatus status, QString* error);
bool changeStatusForApplication(const QString& application, ABAuthorizationStatus status, absql::Failure* failure);

// A damaged settings file cannot be written, so no answer can be changed in it: this moves
// it aside (beside itself, as "Privacy.sqlite3.damaged-<date>-<time>") so that the next use
// starts an empty one, and says where it went. True with movedTo left empty when the file is
// sound; false with failure when it could not be read or moved for another reason.
bool moveDamagedSettingsAside(QString* movedTo, absql::Failure* failure);

// The settings file in the current data folder, or in the given one.
QString settingsPath();
QString settingsPath(const QString& dataFolder);

}  // namespace ABAuthorization
