// The C++ source of the build record: every text as a named array of its
// own (so none is folded into another, and the stamp fields keep their 66
// bytes each) and the 26-slot record that points at them.
#pragma once

#include <cstdint>
#include <string>

#include "qzresgen/build_settings.h"

namespace resgen {

std::string record_source(const BuildSettings &settings, int64_t build_time,
                          const std::string &build_time_text);

} // namespace resgen
