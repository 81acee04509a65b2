// The check command, shared by qzcc and qzcat: every rule on PO files,
// without building. It prints its diagnostics to standard error and returns
// the process exit status: 0, or 1 for problems found.
#pragma once

#include <string>
#include <vector>

#include "rules/diagnostics.h"
#include "rules/edition.h"
#include "rules/edition_profile.h"
#include "rules/master.h"
#include "rules/po_file.h"

namespace qzcc {

// The locale a catalog's file name gives: its base name up to the first dot.
std::string locale_of(const std::string &path);

// One catalog checked as run_check checks it, and what was read: the
// profile of its locale (null when the edition table has none: then the
// file is not read), the file and the edition composed from it.
struct CheckedCatalog {
    std::string locale;
    const EditionProfile *profile = nullptr;
    PoFile po;
    Edition edition;
};
CheckedCatalog check_catalog(const Master &master, const std::vector<EditionProfile> &profiles,
                             const std::string &editions, const std::string &path, Diagnostics &diags,
                             FuzzyEntries fuzzy = FuzzyEntries::warned);

// Lints PO files without building; the locale is the file's base name.
// With FuzzyEntries::refused a fuzzy entry is an error, as for a release.
int run_check(const std::string &master, const std::string &editions,
              const std::vector<std::string> &po_files, FuzzyEntries fuzzy = FuzzyEntries::warned);

} // namespace qzcc
