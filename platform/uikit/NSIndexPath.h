#pragma once
// NSIndexPath with UIKit's section/row (section/item) reading: a path of two indexes that
// collection and table views use to name a cell. Paths are compared by value; a view hands
// out fresh objects, so callers never rely on identity.

#include "NSObject.h"

class NSIndexPath : public NSObject {
public:
    NSIndexPath(NSInteger section, NSInteger item) : section_(section), item_(item) {}

    static Ref<NSIndexPath> indexPathForItem(NSInteger item, NSInteger section) {
        return std::make_shared<NSIndexPath>(section, item);
    }
    static Ref<NSIndexPath> indexPathForRow(NSInteger row, NSInteger section) {
        return std::make_shared<NSIndexPath>(section, row);
    }

    NSInteger section() const { return section_; }
    NSInteger item() const { return item_; }
    NSInteger row() const { return item_; }
    NSUInteger length() const { return 2; }

    // Section first, then item: the order cells are laid out in.
    int compare(const NSIndexPath& other) const {
        if (section_ != other.section_) return section_ < other.section_ ? -1 : 1;
        if (item_ != other.item_) return item_ < other.item_ ? -1 : 1;
        return 0;
    }

    QString className() const override { return QStringLiteral("NSIndexPath"); }
    QString description() const override;
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override;

private:
    NSInteger section_;
    NSInteger item_;
};
