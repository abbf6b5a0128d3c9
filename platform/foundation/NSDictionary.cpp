#include "NSDictionary.h"

#include "IndentedDescription.h"
#include "NSArray.h"
#include "NSString.h"

namespace {
constexpr std::size_t kIndexThreshold = 12;
}  // namespace

NSDictionary::NSDictionary(std::vector<std::pair<id, id>> entries) {
    entries_.reserve(entries.size());
    for (auto& [k, v] : entries) store(std::move(k), std::move(v));
}

std::ptrdiff_t NSDictionary::indexOf(const id& key) const {
    if (!key) return -1;
    if (index_) {
        const auto it = index_->find(key);
        return it == index_->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    const NSObjectEqual eq;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (eq(entries_[i].first, key)) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

std::ptrdiff_t NSDictionary::indexOf(const QString& key) const {
    if (index_) {
        // A probe on the stack, held by a pointer that owns nothing: a lookup allocates nothing.
        NSString probe(key);
        return indexOf(id(id(), &probe));
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto* s = dynamic_cast<const NSString*>(entries_[i].first.get());
        if (s && s->qString() == key) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

id NSDictionary::objectForKey(const id& key) const {
    const auto i = indexOf(key);
    return i < 0 ? nullptr : entries_[static_cast<std::size_t>(i)].second;
}

id NSDictionary::objectForKey(const QString& key) const {
    const auto i = indexOf(key);
    return i < 0 ? nullptr : entries_[static_cast<std::size_t>(i)].second;
}

void NSDictionary::store(id key, id value) {
    const auto i = indexOf(key);
    if (i >= 0) {
        entries_[static_cast<std::size_t>(i)].second = std::move(value);
        return;
    }
    // A dictionary built key by key (a request's parameters) gets a few: room for them at once
    // rather than for one, then two.
    if (entries_.capacity() == 0) entries_.reserve(4);
    entries_.emplace_back(std::move(key), std::move(value));
    if (index_) {
        index_->emplace(entries_.back().first, entries_.size() - 1);
    } else if (entries_.size() > kIndexThreshold) {
        rebuildIndex();
    }
}

void NSDictionary::erase(const id& key) {
    const auto i = indexOf(key);
    if (i < 0) return;
    entries_.erase(entries_.begin() + i);
    if (index_) rebuildIndex();
}

void NSDictionary::rebuildIndex() {
    index_.reset();
    if (entries_.size() <= kIndexThreshold) return;
    index_ = std::make_unique<std::unordered_map<id, std::size_t, NSObjectHash, NSObjectEqual>>();
    index_->reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].first, i);
}

Ref<NSArray> NSDictionary::allKeys() const {
    std::vector<id> keys;
    keys.reserve(entries_.size());
    for (const auto& e : entries_) keys.push_back(e.first);
    return NSArray::arrayWithObjects(std::move(keys));
}

Ref<NSArray> NSDictionary::allValues() const {
    std::vector<id> values;
    values.reserve(entries_.size());
    for (const auto& e : entries_) values.push_back(e.second);
    return NSArray::arrayWithObjects(std::move(values));
}

QString NSDictionary::description() const {
    QString text = QStringLiteral("{\n");
    for (const auto& [k, v] : entries_)
        text += QStringLiteral("    %1 = %2;\n").arg(describe(k), indentDescription(v.get(), QStringLiteral("    ")));
    text += QLatin1Char('}');
    return text;
}

bool NSDictionary::isEqual(const NSObject& other) const {
    const auto* d = dynamic_cast<const NSDictionary*>(&other);
    if (!d || d->count() != count()) return false;
    const NSObjectEqual eq;
    for (const auto& [k, v] : entries_)
        if (!eq(d->objectForKey(k), v)) return false;
    return true;
}

void NSMutableDictionary::setObject(id value, const QString& key) {
    if (value) store(NSStr(key), std::move(value));
}

void NSMutableDictionary::removeObjectForKey(const QString& key) { erase(NSStr(key)); }

void NSMutableDictionary::appendUnchecked(id key, id value) {
    entries_.emplace_back(std::move(key), std::move(value));
    if (index_) {
        index_->emplace(entries_.back().first, entries_.size() - 1);
    } else if (entries_.size() > kIndexThreshold) {
        rebuildIndex();
    }
}
