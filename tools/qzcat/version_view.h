// qzcat version LOCALE: the build record and the version resource of one
// module, read from the module itself.
#pragma once

#include <string>

namespace qzcat {

// Prints the record obtained through qzvercn1 (the module is loaded but
// never bound) and the version resource read from the module file.
// Returns 0, or 1 when either cannot be read.
int show_version(const std::string &directory, const std::string &locale);

} // namespace qzcat
