#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kit {

enum class TimeZone {
    Local,
    Utc,
};

// Formats seconds since 1970 with a date pattern: yyyy (calendar year), MM, dd, HH, mm, ss and
// literal text; 'quoted' text is copied as it stands. "yyyy-MM-dd HH:mm:ss +0000" in UTC.
std::string formatDate(double unixSeconds, std::string_view pattern, TimeZone = TimeZone::Local);

// Wall-clock time (seconds since 1970). Tests may replace the source.
double wallTime();
void setWallTimeSource(std::function<double()>);

}
