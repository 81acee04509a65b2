// A minimal real host: HostServices and MemoryPools over malloc, for tools
// that just want texts. A pool frees every block it handed out.
#pragma once

#include "qzlex731.h"

namespace qzlex731::hostkit {

// The HostServices record of the process-wide malloc host. It lives for the
// whole process and may be bound to any number of modules.
HostServices *malloc_host();

} // namespace qzlex731::hostkit
