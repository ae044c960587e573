/*
 * Tracks a single touch in window coordinates. touchesBegan records the start. touchesMoved
 * updates velocity from the last two samples and, once the touch is more than 10 points from the
 * start, moves Possible to Began; each later move then reports Changed. touchesEnded ends a
 * started pan or fails one that never began.
 */
#include "kit/ui/PanGestureRecognizer.h"

#include <cmath>

#include "kit/ui/Touch.h"

namespace kit {

static constexpr double panThreshold = 10;

Point PanGestureRecognizer::translationInView(const View*) const
{
    return { m_location.x - m_start.x, m_location.y - m_start.y };
}

void PanGestureRecognizer::setTranslation(Point translation, const View*)
{
    // Moves the start point so the current translation equals `translation`: with the location at
    // (50, 80) and (0, 0), the start becomes (50, 80).
    m_start = { m_location.x - translation.x, m_location.y - translation.y };
}

Point PanGestureRecognizer::velocityInView(const View*) const
{
    return m_velocity;
}

void PanGestureRecognizer::touchesBegan(const Touch& touch)
{
    GestureRecognizer::touchesBegan(touch);
    m_start = m_previous = touch.locationInWindow();
    m_previousTime = touch.timestamp();
    m_velocity = {};
}

void PanGestureRecognizer::touchesMoved(const Touch& touch)
{
    GestureRecognizer::touchesMoved(touch);
    Point p = touch.locationInWindow();
    double dt = touch.timestamp() - m_previousTime;
    // A zero or negative time step keeps the previous velocity instead of dividing by it.
    if (dt > 0)
        m_velocity = { (p.x - m_previous.x) / dt, (p.y - m_previous.y) / dt };
    m_previous = p;
    m_previousTime = touch.timestamp();
    if (state() == State::Possible) {
        if (std::hypot(p.x - m_start.x, p.y - m_start.y) > panThreshold) {
            // Translation is then measured from where the touch began, so it already includes the
            // distance moved before the pan started.
            m_start = touch.startLocationInWindow();
            setState(State::Began);
        }
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const Touch& touch)
{
    GestureRecognizer::touchesEnded(touch);
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible)
        setState(State::Failed);
}

}
