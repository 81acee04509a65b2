/*
 * Takes the stamp time from SOURCE_DATE_EPOCH when it is set and not empty, else from the system
 * clock, and holds both to 0 through 4294967295, so that a caller can narrow the result to 32 bits
 * without loss.
 */
#include "qzresgen/build_clock.h"

#include <charconv>
#include <cstdlib>
#include <ctime>

namespace resgen {

bool build_clock(int64_t &seconds, std::string &error) {
    constexpr int64_t latest = 0xFFFFFFFF;
    const char *fixed = std::getenv("SOURCE_DATE_EPOCH");
    if (fixed != nullptr && *fixed != '\0') {
        const std::string s = fixed;
        int64_t value = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        // A partly numeric text such as "12x" parses as 12 but stops short of the end, so the
        // second test refuses it.
        if (ec != std::errc() || end != s.data() + s.size() || value < 0 || s[0] == '+') {
            error = "SOURCE_DATE_EPOCH '" + s + "' is not a count of seconds since 1970";
            return false;
        }
        if (value > latest) {
            error = "SOURCE_DATE_EPOCH " + s + " does not fit the 32-bit resource time";
            return false;
        }
        seconds = value;
        return true;
    }
    const std::time_t now = std::time(nullptr);
    if (now < 0 || now > latest) {
        error = "the clock reads a time that does not fit the 32-bit resource time";
        return false;
    }
    seconds = now;
    return true;
}

} // namespace resgen
