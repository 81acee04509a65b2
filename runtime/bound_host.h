// The module's only writable state: the host record given by the last
// binding call. Zero-initialised data, so nothing runs at load to set it.
#pragma once

#include "qzlex731.h"

namespace qzlex {
extern constinit HostServices *bound_host;
}
