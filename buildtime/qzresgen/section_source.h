// A C++ source that carries a block of bytes in the ELF section .qzversion
// of the module it is linked into. The section has no "a" flag: it is in the
// file for tools to read and is never mapped into memory.
#pragma once

#include <string>
#include <vector>

namespace resgen {

std::string section_source(const std::string &module_name, const std::vector<unsigned char> &block);

} // namespace resgen
