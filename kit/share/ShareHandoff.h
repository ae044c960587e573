#pragma once

#include <functional>
#include <string>

namespace kit {

// Hands a web share address to something outside the application (the desktop's browser).
// The completion runs on the main thread and says whether the hand-off really happened, with
// the reason when it did not.
class ShareHandoff {
public:
    using Completion = std::function<void(bool handedOff, const std::string& error)>;

    virtual ~ShareHandoff() = default;
    virtual void open(const std::string& address, Completion) = 0;
};

}
