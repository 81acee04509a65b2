// Standard output for texts: written raw (they are the host's formats, not
// ours), and checked when the program ends, as the coreutils do.
#pragma once

#include <string>

namespace qzcat {

void write_raw(const std::string &s);

// `status`, or 1 after "qzcat: write error: ..." when standard output
// could not be written.
int finish(int status);

} // namespace qzcat
