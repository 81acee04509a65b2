// The modules this build made, as the tests see them: the directory they
// land in and the locales of the real editions.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace built_modules {

inline std::string directory() { return QZLEX_TEST_MODULE_DIR; }

inline std::string path_of(const std::string &module_file) { return directory() + "/" + module_file; }

inline std::vector<std::string> locales() {
    std::vector<std::string> out;
    std::istringstream in(QZLEX_TEST_LOCALES);
    for (std::string l; std::getline(in, l, ';');) out.push_back(l);
    return out;
}

inline std::string catalog_dir() { return QZLEX_TEST_CATALOG_DIR; }

} // namespace built_modules
