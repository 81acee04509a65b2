// Reads a named section of a module file without loading it: the version
// resource travels in a section that is never mapped into memory.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qzcat {

// The bytes of `name`, or nothing when the file is not a 64-bit
// little-endian ELF file or has no such section (then `error` says which).
std::optional<std::vector<unsigned char>> read_module_section(const std::string &path,
                                                              const std::string &name,
                                                              std::string &error);

} // namespace qzcat
