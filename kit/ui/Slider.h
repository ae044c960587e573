#pragma once

#include "kit/ui/Control.h"

namespace kit {

// A value between a minimum and a maximum, chosen by dragging the thumb along a track. Sends
// ValueChanged on every move while continuous (the default), else once at the end. The value is
// pinned to the range.
class Slider : public Control {
public:
    using Control::Control;

    double value() const { return m_value; }
    void setValue(double value, Animated = Animated::No);
    double minimumValue() const { return m_minimum; }
    void setMinimumValue(double);
    double maximumValue() const { return m_maximum; }
    void setMaximumValue(double);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    void setMinimumTrackTintColor(const Color&);
    void setMaximumTrackTintColor(const Color&);
    void setThumbTintColor(const Color&);

    static constexpr double thumbSize = 28;
    Rect thumbRect() const;

    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;
    void touchesCancelled(const Touch&) override;
    void draw(Painter&) override;

private:
    double valueAt(double x) const;
    double m_value { 0 };
    double m_minimum { 0 };
    double m_maximum { 1 };
    bool m_continuous { true };
    bool m_dragging { false };
    double m_grabOffset { 0 };
    bool m_hasMinimumTint { false };
    Color m_minimumTint;
    Color m_maximumTint { Color::rgb255(183, 183, 183) };
    Color m_thumbTint { Color::white() };
};

}
