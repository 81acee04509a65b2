// Loads a catalog module by file path through the platform loader and
// resolves its exports, naming the stage that failed. Shared by qzcat, the
// tests and the benchmark, and installed for hosts as qzlex731::hostkit.
#pragma once

#include <string>

#include "qzlex731.h"

namespace qzlex731::hostkit {

// The module name of a locale ("qzlex731en") and its file name
// ("qzlex731en.so", "qzlex731en.dll").
std::string module_name(const std::string &locale);
std::string module_file_name(const std::string &locale);

// Where loading a module stopped.
enum class LoadStage {
    loaded,          // everything worked
    file,            // the file is missing, unreadable, cut short or not a module of this platform
    loader,          // the platform loader refused the file (dlerror / GetLastError says why)
    bind_export,     // no qzextent or qzextver
    creation_export, // no export named like the module
    creation,        // the creation export returned no handle (the host's pool failed)
};

// "file", "loader", "bind export", ...: for messages and tests.
const char *stage_name(LoadStage stage);

class ModuleLibrary {
public:
    ModuleLibrary() = default;
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;
    ModuleLibrary(ModuleLibrary &&other) noexcept;
    ModuleLibrary &operator=(ModuleLibrary &&other) noexcept;
    ~ModuleLibrary(); // unloads; destroy every handle first

    // Checks that `path` is a whole module file of this platform, loads it
    // and resolves qzextent, qzextver and the creation export
    // `creation_export` ("qzlex731en"; empty to resolve none, for a host
    // that wants only qzvercn1's record). On failure returns false, with the
    // stage in stage() and a sentence naming the file in error().
    bool load(const std::string &path, const std::string &creation_export);
    void unload();

    // Binds the loaded module to `host` (qzextver) and creates a handle
    // with `creation_argument`. Null on failure, with stage() creation.
    // The host record must outlive every handle.
    CatalogHandle *open_catalog(HostServices *host, void *creation_argument = nullptr);

    bool loaded() const { return library_ != nullptr; }
    LoadStage stage() const { return stage_; }
    const std::string &error() const { return error_; }
    const std::string &path() const { return path_; }
    // Any other symbol, or null.
    void *symbol(const char *name) const;

    QzExtentFn qzextent = nullptr;
    QzExtverFn qzextver = nullptr;
    QzCreateCatalogFn create = nullptr;

private:
    bool fail(LoadStage stage, const std::string &error);

    void *library_ = nullptr;
    LoadStage stage_ = LoadStage::loaded;
    std::string path_;
    std::string error_;
};

} // namespace qzlex731::hostkit
