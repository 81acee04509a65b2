// The check command, shared by qzcc and qzcat: every rule on PO files,
// without building. It prints its diagnostics to standard error and returns
// the process exit status: 0, or 1 for problems found.
#pragma once

#include <string>
#include <vector>

#include "rules/edition.h"

namespace qzcc {

// Lints PO files without building; the locale is the file's base name.
// With FuzzyEntries::refused a fuzzy entry is an error, as for a release.
int run_check(const std::string &master, const std::string &editions,
              const std::vector<std::string> &po_files, FuzzyEntries fuzzy = FuzzyEntries::warned);

} // namespace qzcc
