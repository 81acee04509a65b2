// The slot functions a CatalogHandle points to, and the creation routine
// that every edition's creation export forwards to.
#pragma once

#include "qzlex731.h"

namespace qzlex {

CatalogHandle *create_handle(void *creation_argument);

QzStatus get_text(CatalogHandle *handle, const char **text_out, int32_t set, int32_t key);
QzStatus has_set(CatalogHandle *handle, int32_t set);

} // namespace qzlex
