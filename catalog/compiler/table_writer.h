// Writes an edition's constant tables as a C++ source for the module.
#pragma once

#include <string>

#include "diagnostics.h"
#include "edition.h"

namespace qzcc {

// The source text of the tables: already sorted rows, the closing zero row,
// and the full set directory, as plain constinit data.
std::string render_tables(const Edition &edition, const std::string &provenance);

// Writes `content` to a temporary beside `path` and renames it into place,
// so a reader never sees a half-written file. Reports failure to `diags`.
bool write_file_atomically(const std::string &path, const std::string &content, Diagnostics &diags);

} // namespace qzcc
