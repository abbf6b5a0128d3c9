#pragma once
// The platform's nib loading on NSBundle (a category there, a namespace here):
//   UINibLoadingAdditions::loadNibNamed(NSBundle::mainBundle(), NSStr("YuETitleView"), self(), nullptr)

#include "NSArray.h"
#include "NSBundle.h"
#include "NSDictionary.h"
#include "NSString.h"

namespace UINibLoadingAdditions {
// The top-level objects of the named interface file, connected to owner; nil when the file is
// missing (the platform raises there; callers here get a warning and nil).
Ref<NSArray> loadNibNamed(const NSBundle& bundle, const Ref<NSString>& name, const id& owner,
                          const Ref<NSDictionary>& options);
}  // namespace UINibLoadingAdditions
