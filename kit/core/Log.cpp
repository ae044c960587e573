/*
 * Writes each log line under one mutex: to the sink when one is set, otherwise to standard error
 * and, once enabled, the system log.
 */
#include "kit/core/Log.h"

#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace kit {

namespace {
std::mutex g_mutex;
std::function<void(const std::string&)> g_sink;
bool g_syslog = false;
}

void Log::line(std::string_view text)
{
    std::string line(text);
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        g_sink(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    if (g_syslog)
        syslog(LOG_INFO, "%s", line.c_str());
}

void Log::setSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

void Log::setSyslog(bool enabled)
{
    std::lock_guard lock(g_mutex);
    // The system log is opened only when it goes from off to on.
    if (enabled && !g_syslog)
        openlog("tamsola", LOG_PID, LOG_USER);
    g_syslog = enabled;
}

}
