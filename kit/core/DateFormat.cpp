/*
 * Turns seconds since 1970 into text, and reports wall-clock time from a replaceable source.
 * formatDate rounds the seconds down before converting them in UTC or local time, so -0.5 becomes
 * -1, one second before 1970 began. It then walks the pattern in runs of one repeated character. A
 * letter run becomes a field zero-padded to the run's length, and any other run is copied
 * unchanged.
 */
#include "kit/core/DateFormat.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kit {

namespace {
std::function<double()> g_wallSource;
}

std::string formatDate(double unixSeconds, std::string_view pattern, TimeZone zone)
{
    std::time_t t = static_cast<std::time_t>(std::floor(unixSeconds));
    std::tm tm {};
    if (zone == TimeZone::Utc)
        gmtime_r(&t, &tm);
    else
        localtime_r(&t, &tm);

    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        // A quote with no closing partner copies the rest of the pattern, and two quotes in a row
        // add nothing.
        if (c == '\'') {
            size_t end = pattern.find('\'', i + 1);
            if (end == std::string_view::npos)
                end = pattern.size();
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        char buffer[16];
        auto field = [&](int value, size_t minWidth) {
            std::snprintf(buffer, sizeof buffer, "%0*d", static_cast<int>(minWidth), value);
            out += buffer;
        };
        switch (c) {
        case 'y':
        case 'Y':
            // A run of exactly two y's keeps the last two digits of the year; any other run pads
            // the full year to the run's length.
            if (run == 2)
                field((tm.tm_year + 1900) % 100, 2);
            else
                field(tm.tm_year + 1900, run);
            break;
        case 'M': field(tm.tm_mon + 1, run); break;
        case 'd': field(tm.tm_mday, run); break;
        case 'H': field(tm.tm_hour, run); break;
        case 'm': field(tm.tm_min, run); break;
        case 's': field(tm.tm_sec, run); break;
        default: out.append(pattern.substr(i, run));
        }
        i += run;
    }
    return out;
}

double wallTime()
{
    if (g_wallSource)
        return g_wallSource();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void setWallTimeSource(std::function<double()> source)
{
    g_wallSource = std::move(source);
}

}
