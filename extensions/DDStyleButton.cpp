#include "DDStyleButton.h"

#include "MyColor.h"
#include "MyCustomImage.h"

namespace DDStyleButton {

void myRoundCornerStrongStyle(const Ref<UIButton>& self) {
    if (!self) return;
    self->layer()->setMasksToBounds(true);
    self->layer()->setCornerRadius(4);
    self->setBackgroundImage(MyCustomImage::imageWithColor(MyColor::stylePinkColor()), UIControlStateNormal);
    self->setBackgroundImage(MyCustomImage::imageWithColor(UIColor::lightGrayColor()), UIControlStateDisabled);
    self->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    self->titleLabel()->setFont(UIFont::systemFontOfSize(15));
}

void myRoundCornerLightStyle(const Ref<UIButton>&) {}

}  // namespace DDStyleButton
