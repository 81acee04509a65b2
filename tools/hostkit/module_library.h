// Loads a catalog module by file name through the platform loader and
// resolves its exports. Shared by qzcat, the tests and the benchmark.
#pragma once

#include <string>

#include "qzlex731.h"

namespace hostkit {

// The module name of a locale ("qzlex731en") and its file name.
std::string module_name(const std::string &locale);
std::string module_file_name(const std::string &locale);

class ModuleLibrary {
public:
    ModuleLibrary() = default;
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;
    ModuleLibrary(ModuleLibrary &&other) noexcept;
    ModuleLibrary &operator=(ModuleLibrary &&other) noexcept;
    ~ModuleLibrary();

    // Loads `path` and resolves qzextent, qzextver and the creation export
    // `creation_export`; on failure returns false and says which stage
    // failed in error().
    bool load(const std::string &path, const std::string &creation_export);
    void unload();

    bool loaded() const { return library_ != nullptr; }
    const std::string &error() const { return error_; }
    // Any other symbol, or null.
    void *symbol(const char *name) const;

    QzExtentFn qzextent = nullptr;
    QzExtverFn qzextver = nullptr;
    QzCreateCatalogFn create = nullptr;

private:
    void *library_ = nullptr;
    std::string error_;
};

} // namespace hostkit
