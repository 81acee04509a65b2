// The binding exports. Both store the host's record as given, every call,
// and read nothing from it; a null record simply leaves the module unbound
// in effect (see create_handle).
#include "bound_host.h"
#include "module_export.h"

namespace qzlex {
constinit HostServices *bound_host = nullptr;
}

QZLEX_EXPORT QzStatus qzextent(HostServices *services) {
    qzlex::bound_host = services;
    return STATUS_OK;
}

QZLEX_EXPORT QzStatus qzextver(HostServices *services, uint64_t *version_major,
                               uint64_t *version_minor) {
    *version_major = FRAMEWORK_VERSION_MAJOR;
    *version_minor = FRAMEWORK_VERSION_MINOR;
    qzlex::bound_host = services;
    return STATUS_OK;
}
