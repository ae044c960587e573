/*
 * Fails the tap as soon as the finger strays more than tapSlop points from where it went down,
 * measured in window coordinates; lifting while still possible ends the gesture as recognized.
 */
#include "kit/ui/TapGestureRecognizer.h"

#include <cmath>

#include "kit/ui/Touch.h"

namespace kit {

static constexpr double tapSlop = 10;

void TapGestureRecognizer::touchesBegan(const Touch& touch)
{
    GestureRecognizer::touchesBegan(touch);
    m_start = touch.locationInWindow();
}

void TapGestureRecognizer::touchesMoved(const Touch& touch)
{
    GestureRecognizer::touchesMoved(touch);
    Point p = touch.locationInWindow();
    // Straight-line distance: a move of 6 and 8 is exactly 10, which does not fail.
    if (state() == State::Possible && std::hypot(p.x - m_start.x, p.y - m_start.y) > tapSlop)
        setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const Touch& touch)
{
    GestureRecognizer::touchesEnded(touch);
    if (state() == State::Possible)
        setState(State::Ended);
}

}
