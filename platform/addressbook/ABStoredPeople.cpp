#include "ABStoredPeople.h"

#include <QStringDecoder>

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
    // UTF-16 never needs more units than UTF-8 has bytes.
    if (used_ + size > characters_.size())
        characters_.resize(std::max<qsizetype>(2 * characters_.size(), used_ + size + 65536));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QChar* begin = characters_.data() + used_;
    QChar* end = utf8.appendToBuffer(begin, QByteArrayView(firstName, size));
    names_.push_back({used_, end - begin});
    used_ += end - begin;
    return person;
}

void ABStoredPeople::finish(const std::shared_ptr<ABStoredPeople>& self, std::vector<id>& people) {
    people.reserve(people.size() + self->records_.size());
    for (std::size_t i = 0; i < self->records_.size(); ++i) people.emplace_back(self, &self->records_[i]);
}

CFStringRef ABStoredPeople::firstName(const ABRecord& person) const {
    const Name& name = names_[static_cast<std::size_t>(person.storedIndex_)];
    if (name.length < 0) return nullptr;
    return std::make_shared<NSString>(QString(characters_.constData() + name.offset, name.length));
}
