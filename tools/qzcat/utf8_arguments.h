// The program's arguments in UTF-8. On Windows main's argv holds them in
// the ANSI code page, where a name outside it is already lost, so they are
// read again from the wide command line.
#pragma once

#include <string>
#include <vector>

namespace qzcat {

// The arguments after the program name.
std::vector<std::string> utf8_arguments(int argc, char **argv);

} // namespace qzcat
