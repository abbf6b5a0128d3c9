#pragma once
// The address-book database behind every handle (internal to the address book).
//
// One store per database file and process, opened on first use and kept for the life of
// the process: a handle per written contact must not pay for opening the file each time.
// All access goes through the store's lock, so handles may live on any thread.

#include "ABRecord.h"

#include <QString>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "ABSQLite.h"

class ABStore : public std::enable_shared_from_this<ABStore> {
public:
    // The store of the database file at path, opening it (and creating its tables) when
    // this process has not yet; nil with failure when the file cannot be used. A damaged file
    // is refused before anything is written into it.
    static std::shared_ptr<ABStore> open(const QString& path, absql::Failure* failure);
    // The address book's file in a data folder.
    static QString pathIn(const QString& dataFolder);

    ~ABStore();

    // Every stored person, oldest first, each remembering origin as the handle to save its changes.
    bool loadPeople(const std::weak_ptr<ABAddressBook>& origin, std::vector<id>& people, absql::Failure* failure);
    // The stored phone numbers of one person; nil when it has none (or with failure).
    ABMultiValueRef loadPhones(const ABRecord& person, absql::Failure* failure);
    // Inserts additions, rewrites changes and deletes removals in one transaction. On success
    // the added records carry their new ids and the removed ones none; on failure nothing
    // in the file or in the records changed.
    bool save(std::span<const ABRecordRef> additions, const std::vector<ABRecordRef>& changes,
              const std::vector<ABRecordRef>& removals, absql::Failure* failure);

    // False, with the damage found, once SQLite has reported the file damaged: from then on
    // the store neither reads nor writes it.
    bool usable(absql::Failure* failure);

private:
    struct Statements;
    ABStore(std::unique_ptr<absql::Database> db, std::unique_ptr<Statements> statements);

    std::mutex mutex_;
    std::unique_ptr<absql::Database> db_;
    std::unique_ptr<Statements> sql_;
    absql::Failure damage_;

    bool usableLocked(absql::Failure* failure) const;
    void noteFailure(int rc, absql::Failure* failure);
};
