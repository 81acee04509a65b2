#include "module_library.h"

#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hostkit {

std::string module_name(const std::string &locale) { return QZ_MODULE_FAMILY + locale; }

std::string module_file_name(const std::string &locale) { return module_name(locale) + QZ_MODULE_FILE_SUFFIX; }

ModuleLibrary::ModuleLibrary(ModuleLibrary &&other) noexcept { *this = std::move(other); }

ModuleLibrary &ModuleLibrary::operator=(ModuleLibrary &&other) noexcept {
    if (this != &other) {
        unload();
        std::swap(library_, other.library_);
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

bool ModuleLibrary::load(const std::string &path, const std::string &creation_export) {
    unload();
#if defined(_WIN32)
    library_ = LoadLibraryA(path.c_str());
    if (library_ == nullptr) {
        error_ = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
#else
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        const char *why = dlerror();
        error_ = "cannot load " + path + ": " + (why ? why : "unknown error");
        return false;
    }
#endif
    const char *missing = nullptr;
    qzextent = reinterpret_cast<QzExtentFn>(symbol(QZ_EXPORT_BIND));
    qzextver = reinterpret_cast<QzExtverFn>(symbol(QZ_EXPORT_BIND_VERSION));
    create = reinterpret_cast<QzCreateCatalogFn>(symbol(creation_export.c_str()));
    if (qzextent == nullptr) missing = QZ_EXPORT_BIND;
    else if (qzextver == nullptr) missing = QZ_EXPORT_BIND_VERSION;
    else if (create == nullptr) missing = creation_export.c_str();
    if (missing != nullptr) {
        error_ = std::string("no entry point ") + missing + " in " + path;
        unload();
        return false;
    }
    error_.clear();
    return true;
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

} // namespace hostkit
