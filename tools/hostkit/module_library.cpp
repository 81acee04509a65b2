#include "qzlex731/hostkit/module_library.h"

#include <cstdio>
#include <utility>

#include "binfmt/module_file.h"
#include "common/native_path.h"
#include "common/text_escape.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace qzlex731::hostkit {

std::string module_name(const std::string &locale) { return QZ_MODULE_FAMILY + locale; }

std::string module_file_name(const std::string &locale) { return module_name(locale) + QZ_MODULE_FILE_SUFFIX; }

std::string module_path(const std::string &module_dir, const std::string &locale) {
    if (module_dir.empty()) return module_file_name(locale);
#if defined(_WIN32)
    constexpr char separator = '\\';
    const bool ends_in_separator = module_dir.back() == '\\' || module_dir.back() == '/';
#else
    constexpr char separator = '/';
    const bool ends_in_separator = module_dir.back() == '/';
#endif
    return ends_in_separator ? module_dir + module_file_name(locale) : module_dir + separator + module_file_name(locale);
}

std::string loader_path(const std::string &path) {
#if defined(_WIN32)
    // Only a full path keeps LoadLibrary from searching. GetFullPathNameW
    // takes an extended-length path as it is, where mingw's
    // std::filesystem::absolute makes \\?\Z:\x into Z:\?\Z:\x.
    if (path.empty()) return path;
    const std::wstring wide = native_path::widen(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return ".\\" + path;
        if (n < full.size()) return native_path::narrow(full.data(), n);
        full.resize(n); // n counts the terminating NUL when the buffer was short
    }
#else
    if (path.empty() || path.find('/') != std::string::npos) return path;
    return "./" + path;
#endif
}

const char *stage_name(LoadStage stage) {
    switch (stage) {
    case LoadStage::loaded: return "loaded";
    case LoadStage::file: return "file";
    case LoadStage::loader: return "loader";
    case LoadStage::bind_export: return "bind export";
    case LoadStage::creation_export: return "creation export";
    case LoadStage::creation: return "creation";
    case LoadStage::handle: return "handle";
    }
    // Reached by a number outside the enum, which a C caller can pass through qzhost_stage_name.
    return "?";
}

namespace {

// An error quotes a path and the loader's words, and callers print it as it
// is: whatever could drive a terminal is escaped here, once.
std::string shown(const std::string &error) { return common::escape_bytes(error); }

} // namespace

// The members start from their default initializers, so the swap in the assignment leaves the
// source empty.
ModuleLibrary::ModuleLibrary(ModuleLibrary &&other) noexcept { *this = std::move(other); }

ModuleLibrary &ModuleLibrary::operator=(ModuleLibrary &&other) noexcept {
    if (this != &other) {
        // Unloading before the swaps hands the source null pointers. It still receives this
        // object's old stage, path and error. Handles made from the old module must be gone by
        // now.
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
    // A null handle can have a meaning of its own to dlsym: with glibc it searches the whole
    // program, and would find symbols of other libraries.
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
    error_ = shown(error);
    return false;
}

bool ModuleLibrary::load(const std::string &given, const std::string &creation_export) {
    // Replaces any earlier module, so its handles must be destroyed before load is called again.
    // It also resets create, which has to stay null when no creation export is asked for.
    unload();
    // The file checked and the file loaded are one: a bare name is not left
    // for the loader to look up elsewhere.
    const std::string path = loader_path(given);
    path_ = path;
    // The loader maps whatever it is given: a file cut short faults when a
    // missing page is touched, so the file is checked against its headers first.
    if (const auto refusal = binfmt::check_module_file(path)) return fail(LoadStage::file, refusal->reason);
#if defined(_WIN32)
    library_ = LoadLibraryW(native_path::from_utf8(path).c_str());
    if (library_ == nullptr) return fail(LoadStage::loader, "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")");
#else
    // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_LOCAL
    // keeps the exports, which have the same names in each module, out of the global symbol scope.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        // dlerror clears its message once read, so it is called once and the result kept.
        const char *error = dlerror();
        return fail(LoadStage::loader, "cannot load " + path + ": " + (error ? error : "unknown error"));
    }
#endif
    qzextent = reinterpret_cast<QzExtentFn>(symbol(QZ_EXPORT_BIND));
    qzextver = reinterpret_cast<QzExtverFn>(symbol(QZ_EXPORT_BIND_VERSION));
    if (!creation_export.empty()) create = reinterpret_cast<QzCreateCatalogFn>(symbol(creation_export.c_str()));
    // Tested before the creation export, so a library that is no catalog module at all is reported
    // as such and not as one of another name. When both are missing, the message names the first.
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

namespace {

std::string status_code(QzStatus status) {
    char code[16];
    // "0x", eight digits and the terminator take 11 of the 16 bytes; status 5 reads 0x00000005.
    std::snprintf(code, sizeof code, "0x%08X", status);
    return code;
}

// The first field of `handle` that breaks the contract, or null.
const char *broken_field(const CatalogHandle &handle) {
    // The magic comes first because the other fields mean nothing without it.
    if (handle.magic != CATALOG_MAGIC) return "magic";
    if (handle.query_framework_version == nullptr) return "query_framework_version";
    if (handle.query_object_version == nullptr) return "query_object_version";
    if (handle.destroy == nullptr) return "destroy";
    if (handle.get_text == nullptr) return "get_text";
    if (handle.has_set == nullptr) return "has_set";
    return nullptr;
}

} // namespace

CatalogHandle *ModuleLibrary::open_catalog(HostServices *host, void *creation_argument) {
    auto refuse = [&](LoadStage stage, const std::string &error) -> CatalogHandle * {
        stage_ = stage;
        error_ = shown(error);
        return nullptr;
    };
    // After a failed load, its stage and error still name the cause.
    if (library_ == nullptr && stage_ != LoadStage::loaded && !error_.empty()) return nullptr;
    if (library_ == nullptr) return refuse(LoadStage::creation, "no catalog handle can be created: no module is loaded");
    if (create == nullptr)
        return refuse(LoadStage::creation, "no catalog handle can be created: " + path_ +
                                               " was loaded without its creation export");
    if (host == nullptr)
        return refuse(LoadStage::creation, "no catalog handle can be created from " + path_ +
                                               ": no host services to bind the module to");
    uint64_t major = 0, minor = 0;
    if (const QzStatus bound = qzextver(host, &major, &minor); bound != STATUS_OK)
        return refuse(LoadStage::creation, "the module " + path_ + " refused to be bound: " QZ_EXPORT_BIND_VERSION
                                           " returned " + status_code(bound));
    CatalogHandle *handle = create(creation_argument);
    if (handle == nullptr)
        return refuse(LoadStage::creation, "the module " + path_ +
                                               " created no catalog handle: the host's memory pool failed");
    if (const char *field = broken_field(*handle)) {
        // A handle with its magic may still be released through its own
        // destroy; anything else is not touched again.
        if (handle->magic == CATALOG_MAGIC && handle->destroy != nullptr) handle->destroy(handle);
        const std::string what = std::string(field) == "magic" ? "has no catalog magic"
                                                               : std::string("has a null ") + field + " slot";
        return refuse(LoadStage::handle, "the module " + path_ + " is broken: the catalog handle it created " + what);
    }
    stage_ = LoadStage::loaded;
    error_.clear();
    return handle;
}

void ModuleLibrary::unload() {
    // A second call finds null and does nothing. stage_, path_ and error_ stay, so the cause of a
    // failure can still be read.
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
