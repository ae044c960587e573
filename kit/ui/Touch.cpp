/*
 * Keeps a touch's positions in window coordinates. A null view gets them back as stored; otherwise
 * the view maps them through convertPointFrom with a null source. moveTo shifts the current point
 * into previous before storing the new one.
 */
#include "kit/ui/Touch.h"

#include "kit/ui/View.h"

namespace kit {

// Start, previous and current all begin at the first location.
Touch::Touch(Window* window, Point location, double timestamp)
    : m_window(window)
    , m_location(location)
    , m_previous(location)
    , m_start(location)
    , m_timestamp(timestamp)
{
}

Point Touch::locationInView(const View* view) const
{
    return view ? view->convertPointFrom(m_location, nullptr) : m_location;
}

Point Touch::previousLocationInView(const View* view) const
{
    return view ? view->convertPointFrom(m_previous, nullptr) : m_previous;
}

void Touch::moveTo(Point location, double timestamp, TouchPhase phase)
{
    m_previous = m_location;
    m_location = location;
    m_timestamp = timestamp;
    m_phase = phase;
}

}
