/*
 * Gathers the arguments as UTF-8, falling back to argv when the wide command line cannot be split.
 */
#include "qzcat/utf8_arguments.h"

#if defined(_WIN32)
#include <cwchar>

#include "common/native_path.h"

#include <shellapi.h>
#endif

namespace qzcat {

std::vector<std::string> utf8_arguments(int argc, char **argv) {
#if defined(_WIN32)
    int count = 0;
    if (wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count); wide != nullptr) {
        std::vector<std::string> args;
        for (int i = 1; i < count; ++i) args.push_back(native_path::narrow(wide[i], std::wcslen(wide[i])));
        LocalFree(wide);
        return args;
    }
#endif
    // With argc 0 the start must not be argv + 1, which would lie past the end.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

} // namespace qzcat
