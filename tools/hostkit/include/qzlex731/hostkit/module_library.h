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
// The file of the module of `locale` in the folder `module_dir`, joined with
// the platform's separator (on Windows '\\', the only one an extended-length
// folder, \\?\Z:\..., takes); an empty folder gives the bare file name,
// which load() takes in the current folder.
std::string module_path(const std::string &module_dir, const std::string &locale);

// The path the loader is handed for `path`: the same file the checks read.
// A name without a folder ("qzlex731en.so") is one the loader would look
// for on its search path, so it becomes "./qzlex731en.so" (on Windows the
// full path, with '\\' throughout, since LoadLibrary searches relative ones
// too; an extended-length path, \\?\Z:\..., stays as it is).
std::string loader_path(const std::string &path);

// Where loading a module stopped.
enum class LoadStage {
    loaded,          // everything worked
    file,            // the file is missing, unreadable, cut short or not a module of this platform
    loader,          // the platform loader refused the file (dlerror / GetLastError says why)
    bind_export,     // no qzextent or qzextver
    creation_export, // no export named like the module
    creation,        // no handle: nothing loaded to create one, no host to bind, or the
                     // creation export returned null (the host's pool failed)
    handle,          // the handle the module returned breaks the contract (magic, a null slot)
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

    // Checks that `path` is a whole module file of this platform, loads
    // that very file (loader_path: never one found on a search path) and
    // resolves qzextent, qzextver and the creation export `creation_export`
    // ("qzlex731en"; empty to resolve none, for a host that wants only
    // qzvercn1's record). On failure returns false, with the stage in
    // stage() and a sentence naming the file in error(), every byte that
    // is not printable shown escaped (\xHH); path() is the file as handed
    // to the loader, as it is.
    bool load(const std::string &path, const std::string &creation_export);
    void unload();

    // Binds the loaded module to `host` (qzextver) and creates a handle
    // with `creation_argument`, then checks the handle's magic and slots.
    // Null on failure, with stage() creation (nothing loaded, loaded
    // without a creation export, no host, the binding refused, no handle
    // made) or handle (a handle that breaks the contract; it is destroyed
    // when its magic and destroy slot allow), and error() naming the cause.
    // After a failed load, the load's stage and error stay as they were.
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
