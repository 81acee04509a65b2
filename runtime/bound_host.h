// The module's only writable state: the host record given by the last
// binding call. Zero-initialised data, so nothing runs at load to set it.
#pragma once

#include "module_export.h"
#include "qzlex731.h"

namespace qzlex {
QZLEX_HIDDEN extern constinit HostServices *bound_host;
}
