#include "qzresgen/date_text.h"

#include <cstdio>
#include <ctime>

namespace resgen {

std::string date_text(int64_t seconds) {
    // Names are spelled out rather than taken from strftime so that the
    // build machine's locale can never change them.
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    tzset();
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    char zone[64];
    if (std::strftime(zone, sizeof zone, "%Z", &local) == 0) return {};
    char text[128];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %s %d", days[local.tm_wday],
                  months[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  zone, local.tm_year + 1900);
    return text;
}

} // namespace resgen
