#pragma once

#include "kit/ui/View.h"

namespace kit {

// What the on-screen keyboard looks like: rows of key caps. It swallows the touches that land
// on it (typing comes from the host's keyboard or a script).
class KeyboardView : public View {
public:
    using View::View;
    void draw(Painter&) override;
    void touchesBegan(const Touch&) override { }
    void touchesMoved(const Touch&) override { }
    void touchesEnded(const Touch&) override { }
    void touchesCancelled(const Touch&) override { }
};

}
