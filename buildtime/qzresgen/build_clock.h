// The time the build stamps into its modules: SOURCE_DATE_EPOCH when it is
// set (reproducible builds), else the clock.
#pragma once

#include <cstdint>
#include <string>

namespace resgen {

// Seconds since 1970-01-01 00:00:00 UTC. The resource stores the time in
// 32 bits, so a later time, or a malformed SOURCE_DATE_EPOCH, is an error
// (false, with the reason in `error`) rather than a wrapped number.
bool build_clock(int64_t &seconds, std::string &error);

} // namespace resgen
