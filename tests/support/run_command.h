// Runs a command line through the shell and collects its exit status and
// output, for tests of the command-line programs.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace testing_host {

// One shell word holding `s` as it is: a path with a blank or a quote in it
// stays one argument.
inline std::string shell_quoted(const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct CommandResult {
    int status;
    std::string out; // standard output
    std::string err; // standard error
};

inline CommandResult run_command(const std::string &command) {
    static int serial = 0;
    const std::string err_file = "/tmp/qzlex-test-stderr-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    CommandResult r{0, {}, {}};
    std::array<char, 4096> buffer{};
    FILE *pipe = popen((command + " 2>" + err_file).c_str(), "r");
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) r.out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (FILE *f = std::fopen(err_file.c_str(), "r")) {
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) r.err.append(buffer.data(), n);
        std::fclose(f);
    }
    std::remove(err_file.c_str());
    return r;
}

} // namespace testing_host
