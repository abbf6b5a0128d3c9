#pragma once
// UIImageView: draws its image by its content mode (scale to fill by default). No user
// interaction by default, so taps go to the view below.

#include "UIImage.h"
#include "UIView.h"

class QPainter;
class QRectF;

class UIImageView : public UIView {
public:
    UIImageView() : UIImageView(CGRectZero) {}
    explicit UIImageView(CGRect frame);
    // Sized to the image.
    explicit UIImageView(const Ref<UIImage>& image);

    Ref<UIImage> image() const { return image_; }
    void setImage(const Ref<UIImage>& image);

    CGSize sizeThatFits(CGSize size) const override;
    void takeInterfaceFileProperties() override;

    // Draws image into rect of painter by mode (platform hook, shared with buttons and bars).
    static void drawImage(QPainter& painter, const Ref<UIImage>& image, const QRectF& rect, UIViewContentMode mode);

private:
    Ref<UIImage> image_;
};
