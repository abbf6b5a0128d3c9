#include "ABRecord.h"

#include "ABAddressBook.h"
#include "ABStore.h"
#include "ABStoredPeople.h"

#include <algorithm>
#include <typeinfo>

// The label text is the platform's own, so numbers written here read as mobile numbers anywhere.
const CFStringRef kABPersonPhoneMobileLabel = std::make_shared<NSString>(QStringLiteral("_$!<Mobile>!$_"));

namespace {

void fail(CFErrorRef* error, const QString& text) {
    if (error) *error = NSError::errorWithDomain(ABAddressBookErrorDomain, kABOperationNotPermittedByStoreError, text);
}

}  // namespace

ABPropertyType ABPersonGetTypeOfProperty(ABPropertyID property) {
    switch (property) {
        case kABPersonFirstNameProperty:
        case kABPersonLastNameProperty:
        case kABPersonOrganizationProperty:
            return kABStringPropertyType;
        case kABPersonPhoneProperty:
            return kABMultiStringPropertyType;
        default:
            return kABInvalidPropertyType;
    }
}

QString ABRecord::description() const {
    return QStringLiteral("<ABPerson %1: %2>").arg(recordID_).arg(describe(firstName()));
}

ABRecord::Values& ABRecord::values() {
    if (!values_) values_ = std::make_unique<Values>();
    return *values_;
}

CFStringRef ABRecord::firstName() const {
    if (values_ && values_->firstName) return values_->firstName;
    return stored_ ? stored_->firstName(*this) : nullptr;
}

std::shared_ptr<ABStore> ABRecord::store() const {
    if (values_ && values_->store) return values_->store;
    return stored_ ? stored_->store() : nullptr;
}

std::shared_ptr<ABAddressBook> ABRecord::origin() const { return stored_ ? stored_->origin().lock() : nullptr; }

ABRecordRef ABPersonCreate() { return std::make_shared<ABRecord>(); }

CFTypeRef ABRecordCopyValue(const ABRecordRef& record, ABPropertyID property) {
    if (!record) return nullptr;
    switch (property) {
        case kABPersonFirstNameProperty:
            return record->firstName();
        case kABPersonLastNameProperty:
            return record->lastName();
        case kABPersonOrganizationProperty:
            return record->organization();
        case kABPersonPhoneProperty:
            if (!record->multiValuesLoaded_ && record->store()) {
                absql::Failure failure;
                ABMultiValueRef phones = record->store()->loadPhones(*record, &failure);
                if (failure.code != SQLITE_OK) return nullptr;  // try again on the next read
                if (phones) record->values().phones = std::move(phones);
                record->multiValuesLoaded_ = true;
            }
            return record->phones();
        default:
            return nullptr;
    }
}

bool ABRecordSetValue(const ABRecordRef& record, ABPropertyID property, const CFTypeRef& value, CFErrorRef* error) {
    if (!record) {
        fail(error, QStringLiteral("no record to set a value on"));
        return false;
    }
    const ABPropertyType type = ABPersonGetTypeOfProperty(property);
    if (type == kABInvalidPropertyType) {
        fail(error, QStringLiteral("property %1 is not kept by this address book").arg(property));
        return false;
    }
    if (type == kABStringPropertyType) {
        const auto text = as<NSString>(value);
        if (!text) {
            fail(error, QStringLiteral("property %1 takes a string").arg(property));
            return false;
        }
        // An immutable copy: a mutable string changed later by the caller must not change the
        // person. A string that cannot change is kept as it is (a run sets one per contact).
        CFStringRef stored = typeid(*text) == typeid(NSString) ? text : std::make_shared<NSString>(text->qString());
        if (property == kABPersonFirstNameProperty)
            record->values().firstName = std::move(stored);
        else if (property == kABPersonLastNameProperty)
            record->values().lastName = std::move(stored);
        else
            record->values().organization = std::move(stored);
    } else {
        const auto multi = as<ABMultiValue>(value);
        if (!multi || multi->propertyType() != type) {
            fail(error, QStringLiteral("property %1 takes a multi-value of strings").arg(property));
            return false;
        }
        record->values().phones =
            std::make_shared<ABMultiValue>(multi->propertyType(), multi->entries(), multi->nextIdentifier());
        record->multiValuesLoaded_ = true;
    }

    if (record->recordID_ != kABRecordInvalidID && !record->changed_) {
        if (auto origin = record->origin()) {
            origin->changes_.push_back(record);
            record->changed_ = true;
        }
    }
    return true;
}
