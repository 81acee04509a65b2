// A module DLL loaded with LoadLibrary, for the checks that need the module
// handle itself: the image headers, the loader entry, exports by ordinal and
// the resources. The suites shared with Linux go through hostkit instead.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "built_modules.h"
#include "qzlex731/hostkit/module_library.h"

namespace windows_test {

inline std::vector<std::string> edition_modules() {
    std::vector<std::string> out;
    for (const std::string &locale : built_modules::locales()) out.push_back(qzlex731::hostkit::module_name(locale));
    return out;
}

// An export of `module` by name or by ordinal (MAKEINTRESOURCEA), as a
// function of the ABI header's type F.
template <typename F>
F export_of(HMODULE module, LPCSTR name_or_ordinal) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name_or_ordinal)));
}

inline std::string dll_path(const std::string &module) { return built_modules::path_of(module + QZ_MODULE_FILE_SUFFIX); }

class LoadedDll {
public:
    explicit LoadedDll(const std::string &module)
        : handle_(LoadLibraryA(dll_path(module).c_str())), error_(handle_ ? 0 : GetLastError()) {}
    ~LoadedDll() { unload(); }
    LoadedDll(const LoadedDll &) = delete;
    LoadedDll &operator=(const LoadedDll &) = delete;

    HMODULE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    DWORD load_error() const { return error_; }
    bool unload() {
        const bool ok = handle_ == nullptr || FreeLibrary(handle_) != 0;
        handle_ = nullptr;
        return ok;
    }

    // What an image address `rva` bytes past the base points to.
    template <typename T = unsigned char>
    const T *at(DWORD rva) const {
        return reinterpret_cast<const T *>(reinterpret_cast<const unsigned char *>(handle_) + rva);
    }
    const IMAGE_NT_HEADERS64 &headers() const {
        return *at<IMAGE_NT_HEADERS64>(static_cast<DWORD>(at<IMAGE_DOS_HEADER>(0)->e_lfanew));
    }
    const IMAGE_DATA_DIRECTORY &directory(int index) const {
        return headers().OptionalHeader.DataDirectory[index];
    }

private:
    HMODULE handle_;
    DWORD error_;
};

} // namespace windows_test
