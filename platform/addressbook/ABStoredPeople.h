#pragma once
// Every person of one reading of the store (internal to the address book), kept together.
//
// A deletion reads everybody to look at first names: hundreds of thousands of people. Made one
// by one, each person cost a record, a string object and its characters on the heap, and every
// one of them was freed again right after; the first such reading in a process spent most of
// its time faulting in fresh memory. Here the records live in a few large blocks and their first
// names' UTF-8 bytes back to back in a few large chunks; the array hands out pointers into the
// blocks that share their ownership, so a person kept after the array is gone keeps its reading
// alive. A first name becomes a string of its own only when it is asked for: a caller that looks
// at each name and lets it go reuses the same bit of memory each time.
//
// Blocks and chunks grow from small to 2 MiB, and the large ones ask the kernel for huge pages:
// on these machines the first touch of every fresh 4 KiB page costs tens of microseconds, and a
// million people fill tens of thousands of them.

#include "ABRecord.h"

#include <QString>

#include <memory>
#include <vector>

class ABStoredPeople {
public:
    ABStoredPeople(std::shared_ptr<ABStore> store, std::weak_ptr<ABAddressBook> origin)
        : store_(std::move(store)), origin_(std::move(origin)) {}
    ABStoredPeople(const ABStoredPeople&) = delete;
    ABStoredPeople& operator=(const ABStoredPeople&) = delete;
    ~ABStoredPeople();

    // A new person of the reading; firstName is UTF-8 (size bytes), or null for none.
    ABRecord& add(ABRecordID recordID, qint64 uid, const char* firstName, int size);
    // Once every person is added: the people, in the order added, sharing self's ownership.
    static void finish(const std::shared_ptr<ABStoredPeople>& self, std::vector<id>& people);

    CFStringRef firstName(const ABRecord& person) const;
    const std::shared_ptr<ABStore>& store() const { return store_; }
    const std::weak_ptr<ABAddressBook>& origin() const { return origin_; }

private:
    // A piece of memory for many records or names, which never moves.
    struct Piece {
        char* begin;
        std::size_t capacity;  // bytes
        std::size_t used;      // bytes
    };
    // A piece of at least bytes, the next size up from the last one (up to 2 MiB, or bytes
    // when that is more).
    static Piece allocate(std::size_t bytes, std::size_t lastCapacity);
    static void release(const Piece& piece);

    std::shared_ptr<ABStore> store_;
    std::weak_ptr<ABAddressBook> origin_;
    std::vector<Piece> records_;  // ABRecord objects made in place, in the order added
    std::vector<Piece> names_;    // first names' UTF-8 bytes
    std::size_t count_ = 0;
};
