#pragma once
// Every person of one reading of the store (internal to the address book), kept together.
//
// A deletion reads everybody to look at first names: hundreds of thousands of people. Made one
// by one, each person cost a record, a string object and its characters on the heap, and every
// one of them was freed again right after; the first such reading in a process spent most of
// its time faulting in fresh memory. Here the records and their first names live in a few large
// blocks and their first names' UTF-8 bytes back to back in one buffer; the array hands out
// pointers into the blocks that share their ownership, so a person kept after the array is gone
// keeps its reading alive. A first name becomes a string of its own only when it is asked for:
// a caller that looks at each name and lets it go reuses the same bit of memory each time.

#include "ABRecord.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class ABStoredPeople {
public:
    ABStoredPeople(std::shared_ptr<ABStore> store, std::weak_ptr<ABAddressBook> origin)
        : store_(std::move(store)), origin_(std::move(origin)) {}
    ABStoredPeople(const ABStoredPeople&) = delete;
    ABStoredPeople& operator=(const ABStoredPeople&) = delete;

    // A new person of the reading; firstName is UTF-8 (size bytes), or null for none.
    ABRecord& add(ABRecordID recordID, qint64 uid, const char* firstName, int size);
    // Once every person is added: the people, in the order added, sharing self's ownership.
    static void finish(const std::shared_ptr<ABStoredPeople>& self, std::vector<id>& people);

    CFStringRef firstName(const ABRecord& person) const;
    const std::shared_ptr<ABStore>& store() const { return store_; }
    const std::weak_ptr<ABAddressBook>& origin() const { return origin_; }

private:
    // Objects made in place in blocks of a few thousand, which never move (records can be
    // neither copied nor moved) and go with their blocks.
    template <class T>
    class Blocks {
    public:
        Blocks() = default;
        Blocks(const Blocks&) = delete;
        Blocks& operator=(const Blocks&) = delete;
        ~Blocks() {
            for (std::size_t i = 0; i < count_; ++i) (*this)[i].~T();
            for (T* block : blocks_) ::operator delete(block, std::align_val_t(alignof(T)));
        }
        template <class... Arguments>
        T& emplace(Arguments&&... arguments) {
            if (count_ % kBlock == 0)
                blocks_.push_back(static_cast<T*>(::operator new(sizeof(T) * kBlock, std::align_val_t(alignof(T)))));
            T* slot = blocks_.back() + count_ % kBlock;
            new (slot) T(std::forward<Arguments>(arguments)...);
            ++count_;
            return *slot;
        }
        T& operator[](std::size_t index) const { return blocks_[index / kBlock][index % kBlock]; }
        std::size_t size() const { return count_; }

    private:
        static constexpr std::size_t kBlock = 4096;
        std::vector<T*> blocks_;
        std::size_t count_ = 0;
    };

    struct Name {
        qsizetype offset;
        qsizetype length;  // in bytes; -1: no first name
    };

    std::shared_ptr<ABStore> store_;
    std::weak_ptr<ABAddressBook> origin_;
    Blocks<ABRecord> records_;
    std::vector<Name> names_;
    std::string bytes_;  // the first names' UTF-8, back to back
};
