// A first load in a child process. The header checks vouch for what the
// loader maps, not for what it then trusts: relocations, the dynamic table
// and the symbols of a damaged file can make the system loader fault, and
// a fault there ends whoever asked for the load. qzcat loads files it is
// handed, so a child takes that risk and the tool says what happened.
#pragma once

#include <string>

namespace qzcat {

// Empty when a child process loaded `path` (as qzlex731::hostkit::loader_path has
// it) and lived (or none could be started: then the real load is left to
// say what it finds); otherwise a sentence naming the file and how the
// loader died.
std::string loader_fault(const std::string &path);

} // namespace qzcat
