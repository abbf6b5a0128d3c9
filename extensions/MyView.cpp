#include "MyView.h"

namespace MyView {

void setAnchorPoint(const Ref<UIView>& self, CGPoint anchorPoint) {
    if (!self) return;
    const CGPoint oldOrigin = self->frame().origin;
    self->layer()->setAnchorPoint(anchorPoint);
    const CGPoint newOrigin = self->frame().origin;
    const CGPoint transition = CGPointMake(newOrigin.x - oldOrigin.x, newOrigin.y - oldOrigin.y);
    self->setCenter(CGPointMake(self->center().x - transition.x, self->center().y - transition.y));
}

}  // namespace MyView
