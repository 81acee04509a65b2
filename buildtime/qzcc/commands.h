// qzcc's commands that write or serve the build (`check`, which qzcat
// shares, is in check_command.h). Each prints its diagnostics to standard error
// and returns the process exit status: 0, 1 for problems found, 2 for a
// usage error.
#pragma once

#include <string>
#include <vector>

namespace qzcc {

struct BuildRequest {
    std::string master;   // the English master (messages.pot)
    std::string editions; // editions.txt
    std::string locale;
    std::string po;       // the locale's PO file; empty for none
    std::string output;   // the table source to write
    bool fixture = false;
};

// Checks everything; writes the tables only when no error was found and
// their content changed. On failure a stale table source of our own is
// removed, so nothing half-checked is compiled; no other file is touched.
int run_build(const BuildRequest &request);

// Prints the numbered form of each key's English text.
int run_number(const std::string &master, const std::vector<std::string> &keys);

// Writes the Markdown table of the arguments each key takes to `output`
// (a file, or "-" for standard output).
int run_arguments(const std::string &master, const std::string &output);
// Checks the edition table and prints its locales, one per line, in
// table order; with `expected` ("ja,en,..."), fails unless
// the table's locales are exactly those, so the build and the compiler
// never disagree on which editions exist. With `expected_pseudo` as well,
// `expected` names the released editions and `expected_pseudo` the pseudo
// ones (those whose exceptions say pseudo).
int run_editions(const std::string &editions, const std::string *expected, const std::string *expected_pseudo);

} // namespace qzcc
