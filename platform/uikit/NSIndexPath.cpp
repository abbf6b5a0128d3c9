#include "NSIndexPath.h"

QString NSIndexPath::description() const {
    return QStringLiteral("<NSIndexPath> {length = 2, path = %1 - %2}").arg(section_).arg(item_);
}

bool NSIndexPath::isEqual(const NSObject& other) const {
    const auto* path = dynamic_cast<const NSIndexPath*>(&other);
    return path && path->section_ == section_ && path->item_ == item_;
}

std::size_t NSIndexPath::hash() const { return std::hash<NSInteger>{}(section_)*31 + std::hash<NSInteger>{}(item_); }
