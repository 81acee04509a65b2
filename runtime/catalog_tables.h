// The constant tables of one edition. The catalog compiler generates their
// definitions (one source per edition, in the build tree); the lookup reads
// them. Both are hidden symbols of the module.
#pragma once

#include "module_export.h"
#include "qzlex731.h"

namespace qzlex {
QZLEX_HIDDEN extern const SetDirectory set_directory;
QZLEX_HIDDEN extern const CatalogEntry catalog_entries[];
} // namespace qzlex
