#include "qzlex731/hostkit/module_library.h"

#include <utility>

#include "module_file.h"
#include "native_path.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace qzlex731::hostkit {

std::string module_name(const std::string &locale) { return QZ_MODULE_FAMILY + locale; }

std::string module_file_name(const std::string &locale) { return module_name(locale) + QZ_MODULE_FILE_SUFFIX; }

const char *stage_name(LoadStage stage) {
    switch (stage) {
    case LoadStage::loaded: return "loaded";
    case LoadStage::file: return "file";
    case LoadStage::loader: return "loader";
    case LoadStage::bind_export: return "bind export";
    case LoadStage::creation_export: return "creation export";
    case LoadStage::creation: return "creation";
    }
    return "?";
}

ModuleLibrary::ModuleLibrary(ModuleLibrary &&other) noexcept { *this = std::move(other); }

ModuleLibrary &ModuleLibrary::operator=(ModuleLibrary &&other) noexcept {
    if (this != &other) {
        unload();
        std::swap(library_, other.library_);
        std::swap(stage_, other.stage_);
        std::swap(path_, other.path_);
        std::swap(error_, other.error_);
        std::swap(qzextent, other.qzextent);
        std::swap(qzextver, other.qzextver);
        std::swap(create, other.create);
    }
    return *this;
}

ModuleLibrary::~ModuleLibrary() { unload(); }

void *ModuleLibrary::symbol(const char *name) const {
    if (library_ == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library_), name));
#else
    return dlsym(library_, name);
#endif
}

bool ModuleLibrary::fail(LoadStage stage, const std::string &error) {
    unload();
    stage_ = stage;
    error_ = error;
    return false;
}

bool ModuleLibrary::load(const std::string &path, const std::string &creation_export) {
    unload();
    path_ = path;
    // The loader maps whatever it is given: a file cut short faults when a
    // missing page is touched, so the file is checked against its headers first.
    if (const auto refusal = binfmt::check_module_file(path)) return fail(LoadStage::file, refusal->reason);
#if defined(_WIN32)
    library_ = LoadLibraryW(native_path::from_utf8(path).c_str());
    if (library_ == nullptr) return fail(LoadStage::loader, "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")");
#else
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        const char *error = dlerror();
        return fail(LoadStage::loader, "cannot load " + path + ": " + (error ? error : "unknown error"));
    }
#endif
    qzextent = reinterpret_cast<QzExtentFn>(symbol(QZ_EXPORT_BIND));
    qzextver = reinterpret_cast<QzExtverFn>(symbol(QZ_EXPORT_BIND_VERSION));
    if (!creation_export.empty()) create = reinterpret_cast<QzCreateCatalogFn>(symbol(creation_export.c_str()));
    if (qzextent == nullptr || qzextver == nullptr)
        return fail(LoadStage::bind_export, std::string("no entry point ") +
                                                (qzextent == nullptr ? QZ_EXPORT_BIND : QZ_EXPORT_BIND_VERSION) +
                                                " in " + path + ": not a catalog module");
    if (create == nullptr && !creation_export.empty())
        return fail(LoadStage::creation_export, "no entry point " + creation_export + " in " + path +
                                                    ": a catalog module of another name");
    stage_ = LoadStage::loaded;
    error_.clear();
    return true;
}

CatalogHandle *ModuleLibrary::open_catalog(HostServices *host, void *creation_argument) {
    if (library_ == nullptr || create == nullptr) return nullptr;
    uint64_t major = 0, minor = 0;
    qzextver(host, &major, &minor);
    CatalogHandle *handle = create(creation_argument);
    if (handle == nullptr) {
        stage_ = LoadStage::creation;
        error_ = "the module " + path_ + " created no catalog handle: the host's memory pool failed";
    }
    return handle;
}

void ModuleLibrary::unload() {
    if (library_ != nullptr) {
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(library_));
#else
        dlclose(library_);
#endif
    }
    library_ = nullptr;
    qzextent = nullptr;
    qzextver = nullptr;
    create = nullptr;
}

} // namespace qzlex731::hostkit
