// A program's arguments in UTF-8, the form every kit function takes a file
// name in. On Windows main's argv holds them in the ANSI code page, where a
// letter outside it ("C:\users\Zoë\Bücher" under another code page, any
// "データ") is already lost, so they are read again from the wide command
// line; elsewhere they are argv as it is. C hosts have the same through
// qzhost_utf8_arguments (host_kit.h).
#pragma once

#include <string>
#include <vector>

namespace qzlex731::hostkit {

// Every argument, the program's name first, as main received them.
std::vector<std::string> utf8_arguments(int argc, char **argv);

} // namespace qzlex731::hostkit
