// qzcat version: the build record and the version resource of one module
// file, read from the module itself.
#pragma once

#include <string>

namespace qzcat {

// Prints the record obtained through qzvercn1 (the module is loaded but
// never bound) and the version resource read from the file: the
// .qzversion section of an ELF module, the RT_VERSION resource of a DLL.
// A module of another platform shows its resource only. Returns 0, or 1
// when the file is damaged or either cannot be read.
int show_version(const std::string &path);

} // namespace qzcat
