#include "CAKeyframeAnimation.h"

#include "NSNumber.h"

#include <vector>

Ref<CAKeyframeAnimation> CAKeyframeAnimation::animationWithKeyPath(const QString& keyPath) {
    auto a = std::make_shared<CAKeyframeAnimation>();
    a->setKeyPath(keyPath);
    return a;
}

Ref<CAAnimation> CAKeyframeAnimation::copy() const {
    auto a = std::make_shared<CAKeyframeAnimation>();
    copyTo(*a);
    a->values_ = values_;
    a->keyTimes_ = keyTimes_;
    return a;
}

std::optional<CGFloat> CAKeyframeAnimation::valueAtProgress(CGFloat t) const {
    std::vector<CGFloat> v;
    if (values_)
        for (const id& o : *values_)
            if (auto n = as<NSNumber>(o)) v.push_back(n->doubleValue());
    if (v.empty()) return std::nullopt;
    if (v.size() == 1) return v.front();
    std::vector<CGFloat> k;
    if (keyTimes_ && keyTimes_->count() == v.size()) {
        for (const id& o : *keyTimes_) {
            auto n = as<NSNumber>(o);
            k.push_back(n ? n->doubleValue() : 0);
        }
    } else {
        // Without usable key times the values are spread evenly over the duration.
        for (std::size_t i = 0; i < v.size(); ++i)
            k.push_back(static_cast<CGFloat>(i) / static_cast<CGFloat>(v.size() - 1));
    }
    if (t <= k.front()) return v.front();
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (t <= k[i]) {
            const CGFloat span = k[i] - k[i - 1];
            const CGFloat f = span > 0 ? (t - k[i - 1]) / span : 1;
            return v[i - 1] + (v[i] - v[i - 1]) * f;
        }
    }
    return v.back();
}
