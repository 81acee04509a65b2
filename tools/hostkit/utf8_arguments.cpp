/*
 * Builds the argument list as owned strings, from the wide command line on Windows, or from argv
 * when that cannot be split.
 */
#include "qzlex731/hostkit/utf8_arguments.h"

#if defined(_WIN32)
#include <cwchar>

#include "common/native_path.h"

#include <shellapi.h>
#endif

namespace qzlex731::hostkit {

std::vector<std::string> utf8_arguments(int argc, char **argv) {
#if defined(_WIN32)
    int count = 0;
    if (wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count); wide != nullptr) {
        std::vector<std::string> args;
        for (int i = 0; i < count; ++i) args.push_back(native_path::narrow(wide[i], std::wcslen(wide[i])));
        // The pointers and their strings are one block, freed once.
        LocalFree(wide);
        return args;
    }
#endif
    return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
}

} // namespace qzlex731::hostkit
