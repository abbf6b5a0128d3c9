#include "ABStoredPeople.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kSmallest = 64 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

}  // namespace

ABStoredPeople::Piece ABStoredPeople::allocate(std::size_t bytes, std::size_t lastCapacity) {
    std::size_t capacity = lastCapacity == 0 ? kSmallest : std::min(2 * lastCapacity, kHugePage);
    if (capacity < bytes) capacity = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = nullptr;
    if (capacity >= kHugePage) {
        // Mapped with all its pages at once: one call instead of a fault at the first touch of
        // each of its 512 pages.
        memory = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED) memory = nullptr;
    } else {
        memory = std::malloc(capacity);
    }
    if (!memory) throw std::bad_alloc();
    return {static_cast<char*>(memory), capacity, 0};
}

void ABStoredPeople::release(const Piece& piece) {
    if (piece.capacity >= kHugePage)
        ::munmap(piece.begin, piece.capacity);
    else
        std::free(piece.begin);
}

ABStoredPeople::~ABStoredPeople() {
    for (const Piece& piece : records_)
        for (std::size_t offset = 0; offset < piece.used; offset += sizeof(ABRecord))
            reinterpret_cast<ABRecord*>(piece.begin + offset)->~ABRecord();
    for (const Piece& piece : records_) release(piece);
    for (const Piece& piece : names_) release(piece);
}

ABRecord& ABStoredPeople::add(ABRecordID recordID, qint64 uid, const char* firstName, int size) {
    if (records_.empty() || records_.back().capacity - records_.back().used < sizeof(ABRecord))
        records_.push_back(allocate(sizeof(ABRecord), records_.empty() ? 0 : records_.back().capacity));
    Piece& block = records_.back();
    auto* person = new (block.begin + block.used) ABRecord();
    block.used += sizeof(ABRecord);
    ++count_;
    person->recordID_ = recordID;
    person->uid_ = uid;
    person->multiValuesLoaded_ = false;
    person->stored_ = this;
    if (!firstName) return *person;

    // Kept as the file's UTF-8 bytes, copied as they come: most first names are only looked at
    // once, and decoding each one when it is asked for reads half the memory.
    const auto bytes = static_cast<std::size_t>(size);
    if (names_.empty() || names_.back().capacity - names_.back().used < bytes)
        names_.push_back(allocate(bytes, names_.empty() ? 0 : names_.back().capacity));
    Piece& chunk = names_.back();
    if (bytes > 0) std::memcpy(chunk.begin + chunk.used, firstName, bytes);
    person->storedName_ = chunk.begin + chunk.used;
    person->storedNameSize_ = size;
    chunk.used += bytes;
    return *person;
}

void ABStoredPeople::finish(const std::shared_ptr<ABStoredPeople>& self, std::vector<id>& people) {
    people.reserve(people.size() + self->count_);
    for (const Piece& piece : self->records_)
        for (std::size_t offset = 0; offset < piece.used; offset += sizeof(ABRecord))
            people.emplace_back(self, reinterpret_cast<ABRecord*>(piece.begin + offset));
}

CFStringRef ABStoredPeople::firstName(const ABRecord& person) const {
    if (person.storedNameSize_ < 0) return nullptr;
    return std::make_shared<NSString>(QString::fromUtf8(person.storedName_, person.storedNameSize_));
}
