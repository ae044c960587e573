#pragma once

#include "kit/ui/GestureRecognizer.h"

namespace kit {

// A drag: begins once the finger has moved 10 points, then reports every move until it lifts.
// Translation and velocity are in the coordinates of the view asked about.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    Point translationInView(const View*) const;
    void setTranslation(Point, const View*);
    // Points per second over the last moves.
    Point velocityInView(const View*) const;

    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;

private:
    Point m_start;
    Point m_previous;
    double m_previousTime { 0 };
    Point m_velocity;
};

}
