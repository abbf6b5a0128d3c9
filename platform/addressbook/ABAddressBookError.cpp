#include "ABAddressBookError.h"

namespace ABAddressBookError {

CFErrorRef make(NSInteger code, const QString& text) {
    return NSError::errorWithDomain(ABAddressBookErrorDomain, code, text);
}

CFErrorRef fromStore(const absql::Failure& failure) {
    auto underlying = NSError::errorWithDomain(NSSQLiteErrorDomain, failure.code, failure.message);
    std::vector<std::pair<id, id>> info{{NSStr(NSUnderlyingErrorKey), underlying}};
    if (!failure.path.isEmpty()) info.emplace_back(NSStr(NSFilePathErrorKey), NSStr(failure.path));
    return NSError::errorWithDomain(ABAddressBookErrorDomain, kABOperationNotPermittedByStoreError, failure.message,
                                    NSDictionary::dictionaryWithEntries(std::move(info)));
}

}  // namespace ABAddressBookError
