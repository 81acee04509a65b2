/*
 * Writes texts to standard output byte for byte, messages to standard error, and turns a failed
 * write into the exit status.
 */
#include "qzcat/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/text_escape.h"

namespace qzcat {

void write_raw(const std::string &s) { std::fwrite(s.data(), 1, s.size(), stdout); }

void complain(const std::string &message) {
    std::fflush(stdout);
    const std::string line = "qzcat: " + common::escape_bytes(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

int finish(int status) {
    // Cleared so that a failure left by an earlier write is not reported with an unrelated reason.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && std::ferror(stdout) == 0) return status;
    std::fprintf(stderr, "qzcat: write error%s%s\n", error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
    return 1;
}

} // namespace qzcat
