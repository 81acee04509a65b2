// File names are kept as UTF-8 strings throughout. On Windows the narrow
// C and C++ file functions read a name in the ANSI code page, so a folder
// named "wïn" or "データ" could neither be opened nor shown; these helpers
// go through the wide API there instead, and are the plain calls elsewhere.
// Header-only, so that the installed host kit needs no library of its own
// for it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#if defined(_WIN32)
#include <cwchar>
#include <windows.h>
#endif

namespace native_path {

#if defined(_WIN32)
// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
inline std::wstring widen(const std::string &utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
inline std::string narrow(const wchar_t *wide, std::size_t length) {
    if (length == 0) return {};
    const int size = static_cast<int>(length);
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}
#endif

inline std::filesystem::path from_utf8(const std::string &utf8) {
#if defined(_WIN32)
    return std::filesystem::path(widen(utf8));
#else
    return std::filesystem::path(utf8);
#endif
}

inline std::string to_utf8(const std::filesystem::path &path) {
#if defined(_WIN32)
    const std::wstring &wide = path.native();
    return narrow(wide.data(), wide.size());
#else
    return path.native();
#endif
}

// fopen of a UTF-8 name; `mode` is plain ASCII ("rb").
inline std::FILE *open_file(const std::string &utf8, const char *mode) {
#if defined(_WIN32)
    return _wfopen(widen(utf8).c_str(), widen(mode).c_str());
#else
    return std::fopen(utf8.c_str(), mode);
#endif
}

// An environment variable's value in UTF-8, or nothing when it is unset.
inline std::optional<std::string> environment(const char *name) {
#if defined(_WIN32)
    const wchar_t *value = _wgetenv(widen(name).c_str());
    if (value == nullptr) return std::nullopt;
    return narrow(value, std::wcslen(value));
#else
    const char *value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
#endif
}

} // namespace native_path
