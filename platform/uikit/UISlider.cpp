/*
 * Backs a float value with an integer QSlider spanning 0..kSteps. syncWidget maps the value to a
 * thumb position, and positionChanged maps a user-made position back. The syncing_ flag marks
 * programmatic widget updates so their signals send nothing. When continuous, user changes send
 * UIControlEventValueChanged during the drag; otherwise they send it once on release, or at once
 * for moves made without holding the thumb.
 */
#include "UISlider.h"

#include "UIViewWidget.h"

#include <QSlider>

#include <cmath>

UISlider::UISlider(CGRect frame) : UIControl(new UIViewWidget<QSlider>(Qt::Horizontal), frame) {
    auto* slider = static_cast<QSlider*>(widget());
    slider->setRange(0, kSteps);
    slider->setFocusPolicy(Qt::NoFocus);
    // The slider is the connection's context, so the lambdas stop firing when the widget is
    // destroyed.
    QObject::connect(slider, &QSlider::valueChanged, slider, [this](int p) { positionChanged(p); });
    QObject::connect(slider, &QSlider::sliderReleased, slider, [this] {
        if (!continuous_) sendActionsForControlEvents(UIControlEventValueChanged);
    });
    syncWidget();
}

void UISlider::setValue(float value, bool) {
    // Clamped to the current range; the animated flag has no effect, and no event is sent.
    value_ = std::clamp(value, minimum_, maximum_);
    syncWidget();
}

void UISlider::setMinimumValue(float value) {
    minimum_ = value;
    // A minimum above the maximum raises the maximum with it, keeping min <= max, and the value is
    // then re-clamped.
    if (maximum_ < minimum_) maximum_ = minimum_;
    value_ = std::clamp(value_, minimum_, maximum_);
    syncWidget();
}

void UISlider::setMaximumValue(float value) {
    maximum_ = value;
    if (minimum_ > maximum_) minimum_ = maximum_;
    value_ = std::clamp(value_, minimum_, maximum_);
    syncWidget();
}

void UISlider::syncWidget() {
    auto* slider = static_cast<QSlider*>(widget());
    const float span = maximum_ - minimum_;
    // Example: range 0..10 and value 2.5 give round(0.25 * 100000) = 25000. An empty span puts the
    // thumb at 0.
    const int position = span > 0 ? static_cast<int>(std::lround((value_ - minimum_) / span * kSteps)) : 0;
    // Setting the position emits valueChanged; syncing_ makes positionChanged ignore it.
    syncing_ = true;
    slider->setValue(position);
    syncing_ = false;
}

void UISlider::positionChanged(int position) {
    if (syncing_) return;
    // Inverse of syncWidget: position 25000 in range 0..10 gives 2.5.
    value_ = minimum_ + (maximum_ - minimum_) * (static_cast<float>(position) / static_cast<float>(kSteps));
    auto* slider = static_cast<QSlider*>(widget());
    if (continuous_ || !slider->isSliderDown()) sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISlider::takeInterfaceFileProperties() {
    UIControl::takeInterfaceFileProperties();
    auto* slider = static_cast<QSlider*>(widget());
    // The file's integer position, read as a fraction of its own integer range.
    const int lo = slider->minimum(), hi = slider->maximum(), at = slider->value();
    const QVariant minV = slider->property("minimumValue"), maxV = slider->property("maximumValue");
    minimum_ = minV.isValid() ? minV.toFloat() : 0.0f;
    // A missing maximumValue defaults to 1; any maximum below the minimum is raised to it.
    maximum_ = maxV.isValid() ? std::max(minimum_, maxV.toFloat()) : std::max(minimum_, 1.0f);
    const float fraction = hi > lo ? static_cast<float>(at - lo) / static_cast<float>(hi - lo) : 0.0f;
    value_ = minimum_ + (maximum_ - minimum_) * fraction;
    const QVariant continuous = slider->property("continuous");
    if (continuous.isValid()) continuous_ = continuous.toBool();
    // setRange can move the position and emit valueChanged; syncing_ keeps that from overwriting
    // value_ before syncWidget places the thumb.
    syncing_ = true;
    slider->setRange(0, kSteps);
    syncing_ = false;
    syncWidget();
}
