#pragma once

#include "kit/ui/Forward.h"

namespace kit {

// Hears which button closed an alert (held weakly by the alert).
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView&, long buttonIndex) = 0;
};

}
