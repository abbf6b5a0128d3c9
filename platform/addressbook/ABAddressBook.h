#pragma once
// The address book: one SQLite database in the data folder, shared by every handle of
// every process, and the application's permission to use it.
//
// A handle gathers additions and removals; ABAddressBookSave writes all of them in one
// transaction, or none. Handles are used on one thread at a time. Reading or writing
// needs the permission: without it a handle sees no one and cannot save, and with access
// denied or restricted no handle is created at all.

#include "ABRecord.h"

#include <QVarLengthArray>

#include <functional>
#include <unordered_set>
#include <vector>

using ABAuthorizationStatus = long;
constexpr ABAuthorizationStatus kABAuthorizationStatusNotDetermined = 0;
constexpr ABAuthorizationStatus kABAuthorizationStatusRestricted = 1;
constexpr ABAuthorizationStatus kABAuthorizationStatusDenied = 2;
constexpr ABAuthorizationStatus kABAuthorizationStatusAuthorized = 3;

// Errors of the address book carry this domain and one of the codes below.
inline const QString ABAddressBookErrorDomain = QStringLiteral("ABAddressBookErrorDomain");
constexpr NSInteger kABOperationNotPermittedByStoreError = 0;
constexpr NSInteger kABOperationNotPermittedByUserError = 1;

// A store error says what the database met in its userInfo, as the platform's SQLite-backed
// stores do: NSUnderlyingErrorKey holds an error of NSSQLiteErrorDomain whose code is SQLite's
// primary result code (11 damaged, 26 not a database, 13 disk full, 5 busy, 8 read-only,
// 14 cannot open, 10 input/output error), and NSFilePathErrorKey the file concerned (the
// address book or the permission settings).
inline const QString NSSQLiteErrorDomain = QStringLiteral("NSSQLiteErrorDomain");
// The codes of NSSQLiteErrorDomain that callers tell apart (SQLite's own numbers).
constexpr NSInteger kABSQLitePermissionError = 3;
constexpr NSInteger kABSQLiteBusyError = 5;
constexpr NSInteger kABSQLiteLockedError = 6;
constexpr NSInteger kABSQLiteReadOnlyError = 8;
constexpr NSInteger kABSQLiteIOError = 10;
constexpr NSInteger kABSQLiteCorruptError = 11;
constexpr NSInteger kABSQLiteFullError = 13;
constexpr NSInteger kABSQLiteCannotOpenError = 14;
constexpr NSInteger kABSQLiteNotADatabaseError = 26;

using ABAddressBookRequestAccessCompletionHandler = std::function<void(bool granted, CFErrorRef error)>;

class ABAddressBook : public NSObject {
public:
    ABAddressBook(std::shared_ptr<ABStore> store, QString application, QString settingsFile)
        : store_(std::move(store)), application_(std::move(application)), settingsFile_(std::move(settingsFile)) {}
    QString className() const override { return QStringLiteral("ABAddressBook"); }

private:
    friend Ref<ABAddressBook> ABAddressBookCreateWithOptions(const CFDictionaryRef&, CFErrorRef*);
    friend CFArrayRef ABAddressBookCopyArrayOfAllPeople(const Ref<ABAddressBook>&);
    friend bool ABAddressBookAddRecord(const Ref<ABAddressBook>&, const ABRecordRef&, CFErrorRef*);
    friend bool ABAddressBookRemoveRecord(const Ref<ABAddressBook>&, const ABRecordRef&, CFErrorRef*);
    friend bool ABAddressBookSave(const Ref<ABAddressBook>&, CFErrorRef*);
    friend bool ABRecordSetValue(const ABRecordRef&, ABPropertyID, const CFTypeRef&, CFErrorRef*);
    bool authorized();

    std::shared_ptr<ABStore> store_;
    // Whose permission the handle checks, and where: fixed when the handle is made.
    QString application_;
    QString settingsFile_;
    // Once a handle has access it keeps it, as on the phone, where taking the permission
    // back ends the application; a handle made before the answer looks again each time.
    bool authorized_ = false;
    // A run adds one person per handle: that one is kept in the handle, no list on the heap.
    QVarLengthArray<ABRecordRef, 1> additions_;
    std::vector<ABRecordRef> removals_;
    std::unordered_set<const ABRecord*> removalSet_;  // a deletion marks thousands: no linear search
    std::vector<ABRecordRef> changes_;
    // A reading of all people that failed: the handle's picture of the book is incomplete, so
    // its next save refuses with this error instead of reporting work it could not see.
    CFErrorRef readFailure_;
};

using ABAddressBookRef = Ref<ABAddressBook>;

// The calling application's permission (see ABAuthorization.h for how it is kept and changed).
ABAuthorizationStatus ABAddressBookGetAuthorizationStatus();

// A new handle on the address book. options is unused and may be nil. Nil, with the error
// set, when access is denied or restricted or the database or the permission settings cannot
// be used. A handle that was made with access keeps it for its life. Handles trust the
// permission file that ABAddressBookGetAuthorizationStatus last looked at (a run makes one
// per contact), so a caller asks for the status first.
ABAddressBookRef ABAddressBookCreateWithOptions(const CFDictionaryRef& options, CFErrorRef* error);
// The same without options or error.
ABAddressBookRef ABAddressBookCreate();

// (Defined in the library quorvel_addressbook_prompt, which brings the widget stack.)
// Asks the user for the permission when it is not determined yet, with a prompt in the
// application's window, and remembers the answer; otherwise answers at once from what was
// decided. The completion runs once, on a background thread, with granted and nil error (or
// an error when the prompt could not be shown). The handle is kept alive until then.
void ABAddressBookRequestAccessWithCompletion(const ABAddressBookRef& addressBook,
                                              ABAddressBookRequestAccessCompletionHandler completion);

// Every person of the address book as ABRecord objects, in the order they were added,
// with the handle's unsaved additions and without its unsaved removals. Empty without access;
// nil when the book cannot be read, and then the handle's next save fails with the reason.
CFArrayRef ABAddressBookCopyArrayOfAllPeople(const ABAddressBookRef& addressBook);

// Marks a person to be added, or removed, by the handle's next save. Adding a person that is
// stored already, or pending already, changes nothing; removing a pending addition cancels it.
bool ABAddressBookAddRecord(const ABAddressBookRef& addressBook, const ABRecordRef& record, CFErrorRef* error);
bool ABAddressBookRemoveRecord(const ABAddressBookRef& addressBook, const ABRecordRef& record, CFErrorRef* error);

// Writes every pending change of the handle in one transaction. On failure nothing is
// written, the changes stay pending and the error says why. A file found damaged is never
// written: every later save fails with that error.
bool ABAddressBookSave(const ABAddressBookRef& addressBook, CFErrorRef* error);
