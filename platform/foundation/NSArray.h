#pragma once
#include "NSObject.h"

#include <vector>

class NSArray : public NSObject {
public:
    NSArray() = default;
    explicit NSArray(std::vector<id> items) : items_(std::move(items)) {}

    static Ref<NSArray> array() { return std::make_shared<NSArray>(); }
    static Ref<NSArray> arrayWithObjects(std::vector<id> items) { return std::make_shared<NSArray>(std::move(items)); }

    NSUInteger count() const { return items_.size(); }
    // nil past the end (the platform would raise).
    id objectAtIndex(NSUInteger index) const { return index < items_.size() ? items_[index] : nullptr; }
    id firstObject() const { return items_.empty() ? nullptr : items_.front(); }
    id lastObject() const { return items_.empty() ? nullptr : items_.back(); }
    const std::vector<id>& items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    QString className() const override { return QStringLiteral("__NSArrayI"); }
    QString description() const override;
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override { return items_.size(); }

protected:
    void takeItemsOf(NSArray& source) {
        items_ = std::move(source.items_);
        source.items_.clear();
    }

    std::vector<id> items_;
};

class NSMutableArray : public NSArray {
public:
    using NSArray::NSArray;
    // Takes over the elements of an array that is about to go (one that nothing else holds),
    // leaving it empty: a mutable copy without copying.
    explicit NSMutableArray(NSArray&& source) { takeItemsOf(source); }
    static Ref<NSMutableArray> array() { return std::make_shared<NSMutableArray>(); }
    static Ref<NSMutableArray> arrayWithArray(const NSArray& other) {
        return std::make_shared<NSMutableArray>(other.items());
    }

    void addObject(id object) {
        if (object) items_.push_back(std::move(object));
    }
    void insertObject(id object, NSUInteger index);
    void removeObjectAtIndex(NSUInteger index);
    void removeAllObjects() { items_.clear(); }
    void reserve(std::size_t n) { items_.reserve(n); }
    std::vector<id>& mutableItems() { return items_; }

    QString className() const override { return QStringLiteral("__NSArrayM"); }
};
