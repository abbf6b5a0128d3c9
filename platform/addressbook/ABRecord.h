#pragma once
// Person records and their values.
//
// A person keeps a first name, a last name, an organisation (strings) and phone numbers
// (a multi-value of strings with labels). Records are used on one thread at a time, like
// the handle that gave them.

#include "ABMultiValue.h"

#include <memory>

class ABAddressBook;
class ABStore;
class ABStoredPeople;

using ABRecordID = std::int32_t;
constexpr ABRecordID kABRecordInvalidID = -1;

using ABPropertyID = std::int32_t;
constexpr ABPropertyID kABPersonFirstNameProperty = 0;
constexpr ABPropertyID kABPersonLastNameProperty = 1;
constexpr ABPropertyID kABPersonOrganizationProperty = 10;
constexpr ABPropertyID kABPersonPhoneProperty = 13;

// The label under which a phone number counts as the mobile number.
extern const CFStringRef kABPersonPhoneMobileLabel;

// The kind of value a property holds; kABInvalidPropertyType for a property this book does not keep.
ABPropertyType ABPersonGetTypeOfProperty(ABPropertyID property);

class ABRecord : public NSObject {
public:
    ABRecord() = default;
    QString className() const override { return QStringLiteral("ABPerson"); }
    QString description() const override;

    // The row of the person in the address book; kABRecordInvalidID until a save has written it.
    ABRecordID recordID() const { return recordID_; }

private:
    friend class ABAddressBook;
    friend class ABStore;
    friend class ABStoredPeople;
    friend CFTypeRef ABRecordCopyValue(const Ref<ABRecord>&, ABPropertyID);
    friend bool ABRecordSetValue(const Ref<ABRecord>&, ABPropertyID, const CFTypeRef&, CFErrorRef*);

    // The values, made on first use: a reading of everybody (the deletion) leaves them empty for
    // nearly everyone, and a person of a few dozen bytes is what lets it hold a million.
    // Fixed fields rather than a property map.
    struct Values {
        CFStringRef firstName;
        CFStringRef lastName;
        CFStringRef organization;
        ABMultiValueRef phones;  // an immutable copy, never the caller's mutable multi-value
        // Phone numbers of a stored person are read on first use: a pass over every person
        // (the deletion) looks at first names only.
        std::shared_ptr<ABStore> store;
    };

    ABRecordID recordID_ = kABRecordInvalidID;
    // A person of a reading of everybody: its first name (until set), store and origin are the
    // reading's (see ABStoredPeople.h).
    qint32 storedNameSize_ = -1;        // -1: no first name
    const char* storedName_ = nullptr;  // its UTF-8 bytes, kept by the reading
    qint64 uid_ = 0;                    // tells this person's row from a later one given the same id
    std::unique_ptr<Values> values_;
    const ABStoredPeople* stored_ = nullptr;
    bool multiValuesLoaded_ = true;
    // A stored person changed in memory is written by the next save of the handle that read it.
    bool changed_ = false;

    Values& values();
    CFStringRef firstName() const;
    CFStringRef lastName() const { return values_ ? values_->lastName : nullptr; }
    CFStringRef organization() const { return values_ ? values_->organization : nullptr; }
    ABMultiValueRef phones() const { return values_ ? values_->phones : nullptr; }
    std::shared_ptr<ABStore> store() const;
    std::shared_ptr<ABAddressBook> origin() const;
};

using ABRecordRef = Ref<ABRecord>;

// A new person with no values, in no address book until added to a handle and saved.
ABRecordRef ABPersonCreate();

// The value of property: an NSString for the name properties, an ABMultiValue for the phone
// numbers; nil when the person has none (or the record is nil).
CFTypeRef ABRecordCopyValue(const ABRecordRef& record, ABPropertyID property);

// Sets property to value (a copy of it for multi-values). False with an error, and the
// record unchanged, when the property is unknown or the value is nil or of the wrong kind.
bool ABRecordSetValue(const ABRecordRef& record, ABPropertyID property, const CFTypeRef& value, CFErrorRef* error);
