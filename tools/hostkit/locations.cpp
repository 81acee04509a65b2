/*
 * Both lookups run one search in locate and differ only in the variable, the relative folder and
 * the compiled-in fallback. The search runs afresh on each call.
 */
#include "locations.h"

#include <cstdlib>
#include <filesystem>

namespace hostkit {
namespace {

std::filesystem::path program_directory() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Where the link cannot be read, the empty path makes locate skip the installed folder.
    return ec ? std::filesystem::path() : self.parent_path();
}

std::string locate(const char *variable, const char *installed, const char *build_tree) {
    if (const char *value = std::getenv(variable); value != nullptr && *value != '\0') return value;
    const std::filesystem::path beside = program_directory() / installed;
    std::error_code ec;
    // With an empty program directory, beside would be relative to the working folder.
    if (!program_directory().empty() && std::filesystem::is_directory(beside, ec))
        return beside.lexically_normal().string();
    return build_tree;
}

} // namespace

std::string module_directory() {
    return locate("QZLEX_MODULE_DIR", "../" QZLEX_INSTALL_LIBDIR "/qzlex731", QZLEX_BUILD_MODULE_DIR);
}

std::string catalog_directory() {
    return locate("QZLEX_CATALOG_DIR", "../" QZLEX_INSTALL_DATADIR "/qzlex731", QZLEX_SOURCE_CATALOG_DIR);
}

} // namespace hostkit
