#pragma once
// NSDictionary / NSMutableDictionary. Keys are listed in the order they were first
// stored; lookups compare keys by value (isEqual/hash), as the platform does.

#include "NSObject.h"

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

class NSArray;

class NSDictionary : public NSObject {
public:
    NSDictionary() = default;
    explicit NSDictionary(std::vector<std::pair<id, id>> entries);
    // Takes entries whose keys are known to be distinct (a parser or copier that checked them).
    struct DistinctKeys {};
    NSDictionary(std::vector<std::pair<id, id>> entries, DistinctKeys) : entries_(std::move(entries)) {
        rebuildIndex();
    }

    static Ref<NSDictionary> dictionary() { return std::make_shared<NSDictionary>(); }
    static Ref<NSDictionary> dictionaryWithEntries(std::vector<std::pair<id, id>> entries) {
        return std::make_shared<NSDictionary>(std::move(entries));
    }

    NSUInteger count() const { return entries_.size(); }
    id objectForKey(const id& key) const;
    id objectForKey(const QString& key) const;
    Ref<NSArray> allKeys() const;
    Ref<NSArray> allValues() const;
    // Entries in listing order.
    const std::vector<std::pair<id, id>>& entries() const { return entries_; }
    void enumerateKeysAndObjects(const std::function<void(const id& key, const id& value)>& body) const {
        for (const auto& [k, v] : entries_) body(k, v);
    }

    QString className() const override { return QStringLiteral("__NSDictionaryI"); }
    QString description() const override;
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override { return entries_.size(); }

protected:
    std::ptrdiff_t indexOf(const id& key) const;
    std::ptrdiff_t indexOf(const QString& key) const;
    void store(id key, id value);
    void erase(const id& key);
    void rebuildIndex();
    void takeContentOf(NSDictionary& source) {
        entries_ = std::move(source.entries_);
        index_ = std::move(source.index_);
        source.entries_.clear();
    }

    std::vector<std::pair<id, id>> entries_;
    // Built once a dictionary grows past a handful of keys; small ones scan. Held by pointer so
    // that the many small dictionaries of a JSON document do not carry an empty table each.
    std::unique_ptr<std::unordered_map<id, std::size_t, NSObjectHash, NSObjectEqual>> index_;
};

class NSMutableDictionary : public NSDictionary {
public:
    using NSDictionary::NSDictionary;
    // Takes over the content of a dictionary that is about to go (one that nothing else holds),
    // leaving it empty: a mutable copy without copying.
    explicit NSMutableDictionary(NSDictionary&& source) { takeContentOf(source); }
    static Ref<NSMutableDictionary> dictionary() { return std::make_shared<NSMutableDictionary>(); }
    static Ref<NSMutableDictionary> dictionaryWithDictionary(const NSDictionary& other) {
        return std::make_shared<NSMutableDictionary>(other.entries());
    }

    // A nil value is ignored (the platform would raise); use removeObjectForKey to delete.
    void setObject(id value, id key) {
        if (value && key) store(std::move(key), std::move(value));
    }
    void setObject(id value, const QString& key);
    void removeObjectForKey(const id& key) { erase(key); }
    void removeObjectForKey(const QString& key);
    void removeAllObjects() {
        entries_.clear();
        index_.reset();
    }
    void reserve(std::size_t n) { entries_.reserve(n); }
    // Appends without looking for an existing equal key; for builders that know keys are new.
    void appendUnchecked(id key, id value);
    // The value at a position of the listing, to replace in place (never by nil); the keys stay.
    id& valueAtIndex(std::size_t index) { return entries_[index].second; }

    QString className() const override { return QStringLiteral("__NSDictionaryM"); }
};
