// The modules this build made, as the tests see them: the directory they
// land in, the locales of the editions and the catalogs they were made from.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace built_modules {

inline std::string directory() { return QZLEX_TEST_MODULE_DIR; }

inline std::string path_of(const std::string &module_file) { return directory() + "/" + module_file; }

inline std::vector<std::string> split_locales(const char *list) {
    std::vector<std::string> out;
    std::istringstream in(list);
    for (std::string l; std::getline(in, l, ';');) out.push_back(l);
    return out;
}

// Every edition the build made, the pseudo ones included, in table order.
inline std::vector<std::string> locales() { return split_locales(QZLEX_TEST_LOCALES); }

// The pseudo editions (made from the master for testing hosts).
inline std::vector<std::string> pseudo_locales() { return split_locales(QZLEX_TEST_PSEUDO_LOCALES); }

inline bool is_pseudo(const std::string &locale) {
    for (const std::string &l : pseudo_locales())
        if (l == locale) return true;
    return false;
}

// The released editions alone.
inline std::vector<std::string> released_locales() {
    std::vector<std::string> out;
    for (const std::string &l : locales())
        if (!is_pseudo(l)) out.push_back(l);
    return out;
}

inline std::string catalog_dir() { return QZLEX_TEST_CATALOG_DIR; }

// The PO file an edition was built from: its catalog source, or for a
// pseudo edition the one the build made.
inline std::string catalog_file(const std::string &locale) {
    return (is_pseudo(locale) ? std::string(QZLEX_TEST_PSEUDO_CATALOG_DIR) : catalog_dir()) + "/" + locale + ".po";
}

} // namespace built_modules
