#pragma once

#include "kit/ui/GestureRecognizer.h"

namespace kit {

// A single tap: the finger goes up within 10 points of where it went down.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;

private:
    Point m_start;
};

}
