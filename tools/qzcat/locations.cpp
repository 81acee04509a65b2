#include "qzcat/locations.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/native_path.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qzlex731::hostkit {
namespace {

namespace fs = std::filesystem;

constexpr const char *build_paths_file = "qzlex731-build-paths.txt";

fs::path program_path() {
#if defined(_WIN32)
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // A path that does not fit is cut and n equals the buffer size, so only a smaller n proves
        // a whole path. The buffer doubles from 260 to 33280, and then the search gives up.
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return fs::path(buffer.substr(0, n));
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
#endif
}

// The value of `key` in the build tree's paths file beside the program,
// relative to the program's folder; empty when there is no such file.
std::string from_build_paths(const fs::path &program_dir, const std::string &key) {
    std::ifstream in(program_dir / build_paths_file);
    for (std::string line; std::getline(in, line);) {
        // A CRLF file may leave the '\r' on the line, where it would become part of the folder
        // name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The '=' must follow the key at once: for "modules", "modules=x" matches and "modules2=x"
        // does not. The first match wins.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=')
            return native_path::to_utf8((program_dir / native_path::from_utf8(line.substr(key.size() + 1))).lexically_normal());
    }
    return "";
}

// With the platform's separator throughout (a no-op but on Windows), so a
// message shows one separator in a path.
std::string preferred(const std::string &path) { return native_path::to_utf8(native_path::from_utf8(path).make_preferred()); }

std::string locate(const char *variable, const char *key, const char *installed_relative) {
    if (auto value = native_path::environment(variable); value && !value->empty()) return preferred(*value);
    const fs::path dir = program_path().parent_path();
    if (dir.empty()) return preferred(installed_relative); // only relative to the working folder, then
    if (std::string built = from_build_paths(dir, key); !built.empty()) return built;
    return native_path::to_utf8((dir / installed_relative).lexically_normal());
}

} // namespace

std::string program_directory() { return native_path::to_utf8(program_path().parent_path()); }

std::string module_directory() {
    return locate("QZLEX_MODULE_DIR", "modules", QZLEX_INSTALLED_MODULE_DIR);
}

std::string catalog_directory() {
    return locate("QZLEX_CATALOG_DIR", "catalog", QZLEX_INSTALLED_CATALOG_DIR);
}

} // namespace qzlex731::hostkit
