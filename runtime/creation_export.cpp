// The creation export, named like the module. The build compiles this file
// once per edition with QZLEX_MODULE_NAME set (qzlex731en, qzlex731ja, ...).
#include "catalog_slots.h"
#include "module_export.h"

#ifndef QZLEX_MODULE_NAME
#error "QZLEX_MODULE_NAME names the edition's creation export"
#endif

QZLEX_EXPORT CatalogHandle *QZLEX_MODULE_NAME(void *creation_argument) {
    return qzlex::create_handle(creation_argument);
}
