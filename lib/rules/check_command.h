// The check command, shared by qzcc and qzcat: every rule on PO files,
// without building. It prints its diagnostics to standard error and returns
// the process exit status: 0, or 1 for problems found.
#pragma once

#include <string>
#include <vector>

namespace qzcc {

// Lints PO files without building; the locale is the file's base name.
int run_check(const std::string &master, const std::string &editions,
              const std::vector<std::string> &po_files);

} // namespace qzcc
