#include "ABAddressBook.h"

#include "ABAddressBookError.h"
#include "ABAuthorization.h"
#include "ABStore.h"
#include "NSBundle.h"

#include <QFileInfo>

#include <algorithm>

namespace {

void fail(CFErrorRef* error, NSInteger code, const QString& text) {
    if (error) *error = ABAddressBookError::make(code, text);
}

void fail(CFErrorRef* error, const absql::Failure& failure) {
    if (error) *error = ABAddressBookError::fromStore(failure);
}

template <class Records>
bool contains(const Records& records, const ABRecordRef& record) {
    return std::find(records.begin(), records.end(), record) != records.end();
}

template <class Records>
void dropFrom(Records& records, const ABRecordRef& record) {
    records.erase(std::remove(records.begin(), records.end(), record), records.end());
}

// The files of a data folder, worked out once per folder: a run makes a handle per contact.
struct Files {
    QString folder;
    QString settings;
    QString book;
};

// Kept per thread and handed out by reference: no lock and no copies of the three paths per handle.
const Files& filesIn(const QString& folder) {
    thread_local Files last;
    if (last.folder != folder || last.folder.isNull())
        last = {folder, ABAuthorization::settingsPath(folder), QFileInfo(ABStore::pathIn(folder)).absoluteFilePath()};
    return last;
}

}  // namespace

ABAuthorizationStatus ABAddressBookGetAuthorizationStatus() {
    return ABAuthorization::statusForApplication(ABAuthorization::currentApplicationIdentifier());
}

bool ABAddressBook::authorized() {
    if (!authorized_)
        authorized_ = ABAuthorization::statusForApplication(application_, settingsFile_, false) ==
                      kABAuthorizationStatusAuthorized;
    return authorized_;
}

ABAddressBookRef ABAddressBookCreateWithOptions(const CFDictionaryRef& /*options*/, CFErrorRef* error) {
    const Files& files = filesIn(dataDirectory());
    QString application = ABAuthorization::currentApplicationIdentifier();
    absql::Failure failure;
    const ABAuthorizationStatus status =
        ABAuthorization::statusForApplication(application, files.settings, false, &failure);
    if (failure.code != SQLITE_OK) {  // an unreadable answer is no refusal by the user
        fail(error, failure);
        return nullptr;
    }
    if (status == kABAuthorizationStatusDenied || status == kABAuthorizationStatusRestricted) {
        fail(error, kABOperationNotPermittedByUserError, QStringLiteral("access to the address book is not allowed"));
        return nullptr;
    }
    auto store = ABStore::open(files.book, &failure);
    if (!store || !store->usable(&failure)) {
        fail(error, failure);
        return nullptr;
    }
    auto book = std::make_shared<ABAddressBook>(std::move(store), std::move(application), files.settings);
    book->authorized_ = status == kABAuthorizationStatusAuthorized;
    return book;
}

ABAddressBookRef ABAddressBookCreate() { return ABAddressBookCreateWithOptions(nullptr, nullptr); }

CFArrayRef ABAddressBookCopyArrayOfAllPeople(const ABAddressBookRef& addressBook) {
    if (!addressBook) return nullptr;
    auto people = NSMutableArray::array();
    if (!addressBook->authorized()) return people;
    auto& items = people->mutableItems();
    const std::weak_ptr<ABAddressBook> origin =
        std::static_pointer_cast<ABAddressBook>(addressBook->shared_from_this());
    absql::Failure failure;
    if (!addressBook->store_->loadPeople(origin, items, &failure)) {
        addressBook->readFailure_ = ABAddressBookError::fromStore(failure);
        return nullptr;
    }
    if (!addressBook->removals_.empty()) {
        std::vector<ABRecordID> removed;
        for (const auto& record : addressBook->removals_) removed.push_back(record->recordID());
        std::sort(removed.begin(), removed.end());
        std::erase_if(items, [&](const id& item) {
            return std::binary_search(removed.begin(), removed.end(), static_cast<ABRecord*>(item.get())->recordID());
        });
    }
    items.insert(items.end(), addressBook->additions_.begin(), addressBook->additions_.end());
    return people;
}

bool ABAddressBookAddRecord(const ABAddressBookRef& addressBook, const ABRecordRef& record, CFErrorRef* error) {
    if (!addressBook || !record) {
        fail(error, kABOperationNotPermittedByStoreError, QStringLiteral("no address book or no record to add"));
        return false;
    }
    if (record->recordID() != kABRecordInvalidID || contains(addressBook->additions_, record)) return true;
    addressBook->additions_.push_back(record);
    return true;
}

bool ABAddressBookRemoveRecord(const ABAddressBookRef& addressBook, const ABRecordRef& record, CFErrorRef* error) {
    if (!addressBook || !record) {
        fail(error, kABOperationNotPermittedByStoreError, QStringLiteral("no address book or no record to remove"));
        return false;
    }
    if (contains(addressBook->additions_, record)) {
        dropFrom(addressBook->additions_, record);
        return true;
    }
    if (record->recordID() == kABRecordInvalidID) {
        fail(error, kABOperationNotPermittedByStoreError, QStringLiteral("the record is not in the address book"));
        return false;
    }
    dropFrom(addressBook->changes_, record);
    if (addressBook->removalSet_.insert(record.get()).second) addressBook->removals_.push_back(record);
    return true;
}

bool ABAddressBookSave(const ABAddressBookRef& addressBook, CFErrorRef* error) {
    if (!addressBook) {
        fail(error, kABOperationNotPermittedByStoreError, QStringLiteral("no address book to save"));
        return false;
    }
    if (!addressBook->authorized()) {
        fail(error, kABOperationNotPermittedByUserError, QStringLiteral("access to the address book is not allowed"));
        return false;
    }
    if (addressBook->readFailure_) {
        if (error) *error = addressBook->readFailure_;
        addressBook->readFailure_.reset();
        return false;
    }
    absql::Failure failure;
    // With nothing to write, a damaged file is still reported; otherwise the store's save finds it.
    if (addressBook->additions_.empty() && addressBook->changes_.empty() && addressBook->removals_.empty()) {
        if (addressBook->store_->usable(&failure)) return true;
        fail(error, failure);
        return false;
    }
    const std::span<const ABRecordRef> additions(addressBook->additions_.data(),
                                                 static_cast<std::size_t>(addressBook->additions_.size()));
    if (!addressBook->store_->save(additions, addressBook->changes_, addressBook->removals_, &failure)) {
        fail(error, failure);
        return false;
    }
    addressBook->additions_.clear();
    addressBook->changes_.clear();
    addressBook->removals_.clear();
    addressBook->removalSet_.clear();
    return true;
}
