// The constant tables of one edition. The catalog compiler generates their
// definitions (one source per edition, in the build tree); the lookup reads
// them. Both are hidden symbols of the module.
#pragma once

#include "qzlex731.h"

namespace qzlex {
extern const SetDirectory set_directory;
extern const CatalogEntry catalog_entries[];
} // namespace qzlex
