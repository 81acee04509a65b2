// The build time as the date utility prints it by default in the C locale:
// "Thu Dec 17 09:05:01 UTC 2026" (a day below 10 is padded with a blank).
#pragma once

#include <cstdint>
#include <string>

namespace resgen {

// Rendered in the local time zone of this process (TZ, else the system's).
// Empty when the time cannot be converted.
std::string date_text(int64_t seconds);

} // namespace resgen
