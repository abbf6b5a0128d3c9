#pragma once
// UISlider on a QSlider. The value is a float between minimumValue and maximumValue; moving the
// thumb sends UIControlEventValueChanged (while it moves when continuous, else on release).
// Setting the value in code sends nothing, as on the platform.

#include "UIControl.h"

class UISlider : public UIControl {
public:
    UISlider() : UISlider(CGRectZero) {}
    explicit UISlider(CGRect frame);

    float value() const { return value_; }
    void setValue(float value) { setValue(value, false); }
    void setValue(float value, bool animated);
    float minimumValue() const { return minimum_; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float value);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool c) { continuous_ = c; }

    void takeInterfaceFileProperties() override;

    // Steps of the underlying widget across the whole range.
    static constexpr int kSteps = 100000;

private:
    void positionChanged(int position);
    void syncWidget();

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    bool continuous_ = true;
    bool syncing_ = false;
};
