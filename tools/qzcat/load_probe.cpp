#include "qzcat/load_probe.h"

#include "qzlex731/hostkit/module_library.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace qzcat {

std::string loader_fault(const std::string &path) {
#if defined(_WIN32)
    // Windows reports a bad image as an error of LoadLibrary; there is no
    // fork, and the loader's own checks are stricter.
    (void)path;
    return {};
#else
    constexpr int refused = 3; // dlopen said no, and lived
    // The child starts with copies of the unwritten output; some runtimes
    // (ThreadSanitizer's) write it out at _exit, so there must be none.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        alarm(10);
        _exit(dlopen(qzlex731::hostkit::loader_path(path).c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr ? 0 : refused);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return {};
    // A loader that refused the file is the real load's to report. Any
    // other end is a fault (a sanitizer catches the signal and exits).
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == 0 || code == refused) return {};
        return "loading " + path + " ended the process that tried it (exit status " + std::to_string(code) +
               "): the file is damaged";
    }
    if (!WIFSIGNALED(status)) return {};
    const int signal = WTERMSIG(status);
    if (signal == SIGALRM) return "loading " + path + " did not finish in 10 seconds: the file is damaged";
    return "loading " + path + " makes the system loader fail with signal " + std::to_string(signal) + " (" +
           strsignal(signal) + "): the file is damaged";
#endif
}

} // namespace qzcat
