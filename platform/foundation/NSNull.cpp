#include "NSNull.h"

const Ref<NSNull>& NSNull::null() {
    static const Ref<NSNull> instance = std::make_shared<NSNull>();
    return instance;
}
