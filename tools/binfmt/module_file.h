// A module file as bytes: read whole from disk (within a bound), told apart
// as ELF or PE, checked to be complete and of the kind this platform's
// loader can map, and searched for its version resource. A loader maps a
// file cut short and faults when it touches the missing pages, so a file is
// checked this way before it is handed to dlopen or LoadLibrary.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace binfmt {

// Larger than any module could be; a file beyond it is refused unread.
constexpr std::size_t max_module_file_size = std::size_t{256} << 20;

// The file's bytes, or nothing with the reason (the system's, for a file
// that cannot be read) in `error`.
std::optional<std::vector<unsigned char>> read_module_file(const std::string &path, std::string &error);

// Why the platform loader must not be given a file.
struct Refusal {
    // A whole module of another platform or machine, not a damaged file.
    bool foreign = false;
    // "cut short: ...", "built for aarch64, and this program runs on
    // x86-64", "a Windows DLL, not an ELF shared library", ...
    std::string reason;
};

// Nothing when the bytes are a whole shared library of this platform's
// format and machine (ELF ET_DYN on Linux, a PE32+ DLL on Windows).
std::optional<Refusal> check_loadable(std::span<const unsigned char> bytes);

// check_loadable on the file at `path`, reading only its headers when they
// are sound. The reason names the file; a file that cannot be read is
// refused with the system's reason.
std::optional<Refusal> check_module_file(const std::string &path);

// The module's version resource: the .qzversion section of an ELF module,
// the RT_VERSION resource of a PE one. Either format is read on any platform.
std::optional<std::span<const unsigned char>> version_resource(std::span<const unsigned char> bytes,
                                                               std::string &error);

// "an x86-64 ELF shared library", "an x86-64 Windows DLL", or "" when the
// file is neither.
std::string describe_module(std::span<const unsigned char> bytes);

} // namespace binfmt
