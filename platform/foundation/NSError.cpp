#include "NSError.h"

QString NSError::description() const {
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(domain_).arg(code_).arg(text_);
}
