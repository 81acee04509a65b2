// What this build was configured and stamped with, as the tests check it:
// the settings CMake wrote, the stamped build time, and the module files.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

#include "built_modules.h"
#include "qzlex731.h"

namespace build_identity {

inline std::map<std::string, std::string> settings() {
    std::map<std::string, std::string> out;
    std::ifstream in(QZLEX_TEST_BUILD_SETTINGS);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); !line.empty() && line[0] != '#' && eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

inline std::string module_file(const std::string &module) {
    return built_modules::path_of(module + QZ_MODULE_FILE_SUFFIX);
}

inline std::string file_name(const std::string &module) {
    const std::string path = module_file(module);
    return path.substr(path.find_last_of('/') + 1);
}

} // namespace build_identity
