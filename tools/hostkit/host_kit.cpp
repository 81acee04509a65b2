// The C interface over ModuleLibrary and malloc_host. Every entry catches
// whatever the C++ side throws (only bad_alloc can be), since no exception
// may reach a C caller.
#include "qzlex731/hostkit/host_kit.h"

#include <new>
#include <string>
#include <vector>

#include "qzlex731/hostkit/malloc_host.h"
#include "qzlex731/hostkit/module_library.h"
#include "qzlex731/hostkit/utf8_arguments.h"

namespace hostkit = qzlex731::hostkit;

// Owns one ModuleLibrary behind an opaque pointer, so C callers can load a catalog module, open
// handles on it and ask why a step failed. A load that fails still yields an object, whose stage
// and error are read from the library; a null pointer stands for exhausted memory, and the query
// functions accept it. Handles come from qzhost_open_catalog and must be destroyed before
// qzhost_unload. The argument conversion at the end is independent of all this and keeps its own
// static storage.
struct QzHostModule {
    hostkit::ModuleLibrary library;
};

namespace {

// A literal, so reporting exhausted memory needs no allocation and no module object.
constexpr const char *out_of_memory = "out of memory";

QzHostStage c_stage(hostkit::LoadStage stage) { return static_cast<QzHostStage>(stage); }

// The casts between the two enums carry the bare number across, so each pair must stay equal; a
// stage added to one needs its twin and an assertion here.
static_assert(static_cast<int>(hostkit::LoadStage::loaded) == QZHOST_LOADED);
static_assert(static_cast<int>(hostkit::LoadStage::file) == QZHOST_FILE);
static_assert(static_cast<int>(hostkit::LoadStage::loader) == QZHOST_LOADER);
static_assert(static_cast<int>(hostkit::LoadStage::bind_export) == QZHOST_BIND_EXPORT);
static_assert(static_cast<int>(hostkit::LoadStage::creation_export) == QZHOST_CREATION_EXPORT);
static_assert(static_cast<int>(hostkit::LoadStage::creation) == QZHOST_CREATION);
static_assert(static_cast<int>(hostkit::LoadStage::handle) == QZHOST_HANDLE);

} // namespace

extern "C" {

HostServices *qzhost_malloc_services(void) { return hostkit::malloc_host(); }

QzHostModule *qzhost_load(const char *path, const char *creation_export) {
    auto *module = new (std::nothrow) QzHostModule;
    if (module == nullptr) return nullptr;
    try {
        // The bool result is dropped because the library keeps the stage and error for
        // qzhost_stage and qzhost_error.
        module->library.load(path != nullptr ? path : "", creation_export != nullptr ? creation_export : "");
    } catch (...) {
        delete module;
        return nullptr;
    }
    return module;
}

QzHostModule *qzhost_load_edition(const char *module_dir, const char *locale) {
    try {
        const std::string name = locale != nullptr ? locale : "";
        // No folder means the working folder, never the loader's search path.
        const std::string path = hostkit::module_path(module_dir != nullptr ? module_dir : "", name);
        // The temporary name string lives until the full call returns, so its c_str() stays valid
        // throughout the load.
        return qzhost_load(path.c_str(), hostkit::module_name(name).c_str());
    } catch (...) {
        return nullptr;
    }
}

QzHostStage qzhost_stage(const QzHostModule *module) {
    return module != nullptr ? c_stage(module->library.stage()) : QZHOST_FILE;
}

const char *qzhost_stage_name(QzHostStage stage) {
    return hostkit::stage_name(static_cast<hostkit::LoadStage>(stage));
}

const char *qzhost_error(const QzHostModule *module) {
    // The pointer goes into the library's own string, so it dies with the module at the latest.
    return module != nullptr ? module->library.error().c_str() : out_of_memory;
}

CatalogHandle *qzhost_open_catalog(QzHostModule *module, HostServices *host, void *creation_argument) {
    if (module == nullptr) return nullptr;
    try {
        return module->library.open_catalog(host, creation_argument);
    } catch (...) {
        return nullptr;
    }
}

void *qzhost_symbol(const QzHostModule *module, const char *name) {
    return module != nullptr && name != nullptr ? module->library.symbol(name) : nullptr;
}

void qzhost_unload(QzHostModule *module) { delete module; }

char **qzhost_utf8_arguments(int *argc, char **argv) {
#if defined(_WIN32)
    if (argc == nullptr) return argv;
    // Kept for the whole process, as main's own argv is; made once, so a
    // second call hands out the same array.
    static std::vector<std::string> kept;
    static std::vector<char *> pointers;
    try {
        if (pointers.empty()) {
            kept = hostkit::utf8_arguments(*argc, argv);
            // Taken only once kept has its final size: growing the vector later could move the
            // strings and leave these pointers dangling.
            for (std::string &argument : kept) pointers.push_back(argument.data());
            // Ends the array as argv does, and makes pointers non-empty even for zero arguments,
            // which marks the work as done. Three arguments give four pointers and *argc 3.
            pointers.push_back(nullptr);
        }
    } catch (...) {
        // Drops a half-built array so that a later call starts afresh; *argc is still untouched
        // and matches the argv returned.
        kept.clear();
        pointers.clear();
        return argv;
    }
    *argc = static_cast<int>(kept.size());
    return pointers.data();
#else
    (void)argc;
    return argv;
#endif
}

} // extern "C"
