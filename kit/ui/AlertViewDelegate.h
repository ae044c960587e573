#pragma once

namespace kit {

class AlertView;

// Hears which button closed an alert (held weakly by the alert).
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView&, long buttonIndex) = 0;
};

}
