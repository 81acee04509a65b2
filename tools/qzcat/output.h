// Standard output for texts: written raw (they are the host's formats, not
// ours), and checked when the program ends, as the coreutils do. Messages
// go to standard error escaped: they quote file names, file contents, the
// environment and the loader's words, any of which may hold control bytes.
#pragma once

#include <string>

namespace qzcat {

void write_raw(const std::string &s);

// "qzcat: MESSAGE" on standard error, every byte that is not printable
// shown \xHH, after what standard output holds so far.
void complain(const std::string &message);

// `status`, or 1 after "qzcat: write error: ..." when standard output
// could not be written.
int finish(int status);

} // namespace qzcat
