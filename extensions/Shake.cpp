#include "Shake.h"

namespace Shake {

const Ref<NSString> kShakeAnimationKey = NSStr(QStringLiteral("shake"));

void shake(const Ref<UIView>& self) { addShakeAnimationForView(self, self, 0.5); }

void addShakeAnimationForView(const Ref<UIView>& self, const Ref<UIView>& view, NSTimeInterval duration) {
    Ref<CAKeyframeAnimation> animation =
        CAKeyframeAnimation::animationWithKeyPath(QStringLiteral("transform.translation.x"));
    const CGFloat currentTx = view ? view->transform().tx : 0;
    animation->setDelegate(self);
    animation->setDuration(duration);
    const auto number = [](CGFloat v) { return std::static_pointer_cast<NSObject>(NSNumber::numberWithDouble(v)); };
    animation->setValues(NSArray::arrayWithObjects({number(currentTx), number(currentTx + 10), number(currentTx - 8),
                                                    number(currentTx + 8), number(currentTx - 5), number(currentTx + 5),
                                                    number(currentTx)}));
    animation->setKeyTimes(NSArray::arrayWithObjects(
        {number(0), number(0.225), number(0.425), number(0.6), number(0.75), number(0.875), number(1)}));
    animation->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    if (view) view->layer()->addAnimation(animation, kShakeAnimationKey);
}

}  // namespace Shake
