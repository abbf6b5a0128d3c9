/*
 * Warns and returns nil when the named interface file is missing, and otherwise builds it with
 * UINib. The bundle argument is not used.
 */
#include "UINibLoadingAdditions.h"

#include "UINib.h"

namespace UINibLoadingAdditions {
Ref<NSArray> loadNibNamed(const NSBundle&, const Ref<NSString>& name, const id& owner,
                          const Ref<NSDictionary>& options) {
    if (!UINib::existsNibNamed(name)) {
        qWarning("loadNibNamed: no interface file named %s in the package",
                 name ? qPrintable(name->qString()) : "(null)");
        return nullptr;
    }
    return UINib::nibWithNibName(name)->instantiateWithOwner(owner, options);
}
}  // namespace UINibLoadingAdditions
