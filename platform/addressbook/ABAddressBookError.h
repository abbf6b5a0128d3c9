#pragma once
// The address book's errors (internal to it): ABAddressBookErrorDomain, and for a store error
// what the database met (see ABAddressBook.h), shared by the storage and the access request.

#include "ABAddressBook.h"
#include "ABSQLite.h"

namespace ABAddressBookError {

CFErrorRef make(NSInteger code, const QString& text);
// A store error carrying SQLite's code and the file in its userInfo.
CFErrorRef fromStore(const absql::Failure& failure);

}  // namespace ABAddressBookError
