#include "ABStoredPeople.h"

ABRecord& ABStoredPeople::add(ABRecordID recordID, qint64 uid, const char* firstName, int size) {
    ABRecord& person = records_.emplace();
    person.recordID_ = recordID;
    person.uid_ = uid;
    person.multiValuesLoaded_ = false;
    person.stored_ = this;
    person.storedIndex_ = static_cast<qint32>(names_.size());

    if (!firstName) {
        names_.push_back({0, -1});
        return person;
    }
    // Kept as the file's UTF-8 bytes, copied as they come: most first names are only looked at
    // once, and decoding each one when it is asked for reads half the memory.
    names_.push_back({static_cast<qsizetype>(bytes_.size()), size});
    bytes_.append(firstName, static_cast<std::size_t>(size));
    return person;
}

void ABStoredPeople::finish(const std::shared_ptr<ABStoredPeople>& self, std::vector<id>& people) {
    people.reserve(people.size() + self->records_.size());
    for (std::size_t i = 0; i < self->records_.size(); ++i) people.emplace_back(self, &self->records_[i]);
}

CFStringRef ABStoredPeople::firstName(const ABRecord& person) const {
    const Name& name = names_[static_cast<std::size_t>(person.storedIndex_)];
    if (name.length < 0) return nullptr;
    return std::make_shared<NSString>(QString::fromUtf8(bytes_.data() + name.offset, name.length));
}
