#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kit/core/Value.h"

namespace kit {

// One line per event to standard error (and the system log when one is present). Passwords,
// sign-in bodies and secrets are never passed here.
class Log {
public:
    static void line(std::string_view text);
    // Tests capture lines with a sink; an empty function restores the default.
    static void setSink(std::function<void(const std::string&)>);
    static void setSyslog(bool enabled);
};

template<typename... Args>
void log(std::string_view fmt, Args&&... args)
{
    Log::line(format(fmt, std::forward<Args>(args)...));
}

}
