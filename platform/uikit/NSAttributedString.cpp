#include "NSAttributedString.h"

const Ref<NSString> NSForegroundColorAttributeName = NSStr(QStringLiteral("NSColor"));
const Ref<NSString> NSFontAttributeName = NSStr(QStringLiteral("NSFont"));
