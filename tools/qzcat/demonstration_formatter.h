// qzcat's demonstration formatter, over the host kit's reader and
// renderer: what `qzcat render` prints, stated in qzcat(1). An argument
// shows as given (its control bytes escaped); widths, precisions, the at
// sign, class prefixes, the bare %1 and break marks produce nothing; %n is
// a newline. A star form shows its two arguments joined by a slash.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qzcat {

// How many arguments a text takes: the highest argument number in it.
int arguments_taken(const char *text);

struct Demonstration {
    std::string output;
    bool well_formed = true;
    std::size_t problem_offset = 0; // when not well-formed
    std::string problem;
};

// `text` filled in with `arguments` (argument number N is arguments[N-1];
// a number beyond them shows as nothing).
Demonstration demonstrate(const char *text, const std::vector<std::string> &arguments);

// The text read piece by piece, one line each: the byte offset, the kind,
// the bytes (escaped) and what the kit read in them.
std::string describe_pieces(const char *text);

} // namespace qzcat
