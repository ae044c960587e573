/*
 * Holds the slider's value model, thumb geometry, touch tracking and drawing. setValue pins each
 * value into the range, and the range setters keep the minimum no greater than the maximum and
 * then pin the value again. thumbRect maps the value to an x over the track width minus one thumb,
 * and valueAt maps an x back to a value. Touch handling uses both, together with the offset at
 * which the thumb was grabbed, so the thumb keeps its place under the finger.
 */
#include "kit/ui/Slider.h"

#include <algorithm>

#include "kit/render/Painter.h"
#include "kit/ui/Touch.h"

namespace kit {

void Slider::setValue(double value, Animated)
{
    // std::clamp needs low ≤ high, and std::max keeps that true. An unchanged value returns early,
    // so nothing is redrawn.
    double pinned = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    if (pinned == m_value)
        return;
    m_value = pinned;
    setNeedsDisplay();
}

void Slider::setMinimumValue(double minimum)
{
    m_minimum = minimum;
    if (m_maximum < m_minimum)
        m_maximum = m_minimum;
    // Pins the current value again: a value of 5 becomes 8 when the minimum is raised to 8.
    setValue(m_value);
    setNeedsDisplay();
}

void Slider::setMaximumValue(double maximum)
{
    m_maximum = maximum;
    if (m_minimum > m_maximum)
        m_minimum = m_maximum;
    setValue(m_value);
    setNeedsDisplay();
}

void Slider::setMinimumTrackTintColor(const Color& color)
{
    m_minimumTint = color;
    m_hasMinimumTint = true;
    setNeedsDisplay();
}

void Slider::setMaximumTrackTintColor(const Color& color)
{
    m_maximumTint = color;
    setNeedsDisplay();
}

void Slider::setThumbTintColor(const Color& color)
{
    m_thumbTint = color;
    setNeedsDisplay();
}

Rect Slider::thumbRect() const
{
    Rect b = bounds();
    double span = m_maximum - m_minimum;
    // A zero span (minimum equal to maximum) puts the thumb at the left. Example: width 228 gives
    // a travel of 200, so value 0.25 in 0..1 puts the thumb's x at 50.
    double fraction = span > 0 ? (m_value - m_minimum) / span : 0;
    double travel = std::max(0.0, b.width() - thumbSize);
    return { b.x() + travel * fraction, b.midY() - thumbSize / 2, thumbSize, thumbSize };
}

double Slider::valueAt(double x) const
{
    Rect b = bounds();
    // The tiny floor avoids dividing by zero when the view is no wider than the thumb. Example:
    // width 228 at x 0 and x 114 give (114 − 14) / 200 = 0.5.
    double travel = std::max(1e-9, b.width() - thumbSize);
    double fraction = std::clamp((x - b.x() - thumbSize / 2) / travel, 0.0, 1.0);
    return m_minimum + (m_maximum - m_minimum) * fraction;
}

void Slider::touchesBegan(const Touch& touch)
{
    if (!isEnabled())
        return;
    Point p = touch.locationInView(this);
    // Only a touch within 10 points around the thumb starts a drag; a touch elsewhere on the track
    // is ignored, so the thumb never jumps to a tap.
    Rect thumb = thumbRect().insetBy(-10, -10);
    if (!thumb.contains(p))
        return;
    m_dragging = true;
    // Records how far from the thumb's centre the finger landed; touchesMoved subtracts it so the
    // value follows the finger without snapping the thumb's centre under it.
    m_grabOffset = p.x - thumbRect().midX();
    setHighlighted(true);
    sendActionsForControlEvents(ControlEvent::TouchDown);
}

void Slider::touchesMoved(const Touch& touch)
{
    if (!m_dragging)
        return;
    double before = m_value;
    setValue(valueAt(touch.locationInView(this).x - m_grabOffset));
    // Continuous mode sends ValueChanged only when the pinned value really moved.
    if (m_continuous && m_value != before)
        sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Slider::touchesEnded(const Touch& touch)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    setHighlighted(false);
    // Non-continuous mode sends a single ValueChanged on lift, whether or not the value changed
    // during the drag.
    if (!m_continuous)
        sendActionsForControlEvents(ControlEvent::ValueChanged);
    sendActionsForControlEvents(touchIsNear(touch) ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void Slider::touchesCancelled(const Touch&)
{
    // A cancel ends the drag with no ValueChanged or touch-up event; the value stays where the
    // last move left it.
    if (!m_dragging)
        return;
    m_dragging = false;
    setHighlighted(false);
}

void Slider::draw(Painter& painter)
{
    Rect b = bounds();
    Rect thumb = thumbRect();
    double trackY = b.midY() - 1;
    // The track is split at the thumb's centre and inset 2 points at each end. The left part uses
    // the minimum tint, or tintColor if no minimum tint was ever set, and the right part uses the
    // maximum tint.
    Color minimum = m_hasMinimumTint ? m_minimumTint : tintColor();
    painter.fillRoundedRect({ b.x() + 2, trackY, std::max(0.0, thumb.midX() - b.x() - 2), 2 }, 1, minimum);
    painter.fillRoundedRect({ thumb.midX(), trackY, std::max(0.0, b.maxX() - 2 - thumb.midX()), 2 }, 1, m_maximumTint);
    painter.fillShadow(thumb.insetBy(0.5, 0.5), thumbSize / 2, Color::black(), 0.25, { 0, 2 }, 2);
    painter.fillEllipse(thumb, m_thumbTint);
    painter.strokeEllipse(thumb, Color::white(0, 0.08), 0.5);
}

}
