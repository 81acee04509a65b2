/*
 * Decides whether a file is a module that this program can load, and finds the version block
 * inside one. The leading bytes pick the ELF or the PE reader, and whatever these reject comes
 * back as a Refusal that tells a sound module of another platform or machine from a damaged file.
 * check_module_file works from a path and tries the first part of the file before reading it
 * whole; the other checks work on bytes already in memory. The functions keep no state between
 * calls, and the version block is a view into the caller's bytes.
 */
#include "binfmt/module_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "binfmt/elf_file.h"
#include "common/native_path.h"
#include "binfmt/pe_file.h"
#include "common/bounded_file.h"

namespace binfmt {
namespace {

constexpr uint32_t version_resource_id = 1;
constexpr uint32_t version_resource_language = 0x0409;
constexpr const char *version_section = ".qzversion";
constexpr std::size_t first_part_size = 4096; // holds the headers of any module we build

#if defined(__aarch64__)
// Both constants exist on each platform, but only the one for the native format is compared: the
// other format is refused before its machine is looked at.
constexpr uint16_t this_elf_machine = elf_machine_aarch64;
constexpr uint16_t this_pe_machine = pe_machine_arm64;
#else
constexpr uint16_t this_elf_machine = elf_machine_x86_64;
constexpr uint16_t this_pe_machine = pe_machine_amd64;
#endif

std::string first_bytes(std::span<const unsigned char> bytes) {
    if (bytes.empty()) return "it is empty";
    std::string s = "it starts with";
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) {
        // Room for a space, two hex digits and the terminating NUL.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        s += hex;
    }
    return s;
}

std::string not_a_module(std::span<const unsigned char> bytes) {
    return "not a module: neither an ELF shared library nor a Windows DLL (" + first_bytes(bytes) + ")";
}

// The false is the `foreign` flag: the file itself is at fault, not the platform it was built for.
Refusal damaged(std::string reason) { return {false, std::move(reason)}; }

// A module of another platform is refused only after it has been read
// whole: a damaged one is reported as damaged, whatever it was built for.
std::optional<Refusal> elf_unloadable(std::span<const unsigned char> bytes, uint64_t file_size, bool here) {
    std::string error;
    const auto elf = read_elf_headers(bytes, file_size, error);
    if (!elf) return damaged(error);
    if (elf->type != elf_type_shared) return damaged("an ELF file of type " + std::to_string(elf->type) + ", not a shared library");
    bool loadable = false;
    // A library without such a segment passes the header reader, which accepts an empty program
    // header table, so it has to be caught here.
    for (const ElfSegment &s : elf->segments) loadable = loadable || s.type == elf_segment_load;
    if (!loadable) return damaged("an ELF shared library with no loadable segment");
    if (!here) return Refusal{true, "an ELF shared library, not a Windows DLL"};
    if (elf->machine != this_elf_machine)
        return Refusal{true, "built for " + elf_machine_name(elf->machine) + ", and this program runs on " +
                                 elf_machine_name(this_elf_machine)};
    return std::nullopt;
}

// Keeps the order of elf_unloadable: damage first, then the wrong format, then the wrong machine.
std::optional<Refusal> pe_unloadable(std::span<const unsigned char> bytes, uint64_t file_size, bool here) {
    std::string error;
    const auto pe = read_pe_headers(bytes, file_size, error);
    if (!pe) return damaged(error);
    if ((pe->characteristics & pe_characteristic_dll) == 0) return damaged("a PE image that is not a DLL");
    if (!here) return Refusal{true, "a Windows DLL, not an ELF shared library"};
    if (pe->machine != this_pe_machine)
        return Refusal{true, "built for " + pe_machine_name(pe->machine) + ", and this program runs on " +
                                 pe_machine_name(this_pe_machine)};
    return std::nullopt;
}

// The check reads the headers before the bounded reader reads the whole
// file: it refuses what that reader refuses, in the same words.
std::optional<std::string> special_file(const std::string &path) {
    std::error_code ec;
    const auto status = std::filesystem::status(native_path::from_utf8(path), ec);
    // A failed status query is no refusal; the open that follows reports the cause. Links are
    // followed, so a link to a regular file passes.
    if (ec || std::filesystem::is_regular_file(status)) return std::nullopt;
    if (std::filesystem::is_directory(status)) return "cannot read " + path + ": is a directory, not a file";
    return "cannot read " + path + ": not a regular file";
}

} // namespace

std::optional<std::vector<unsigned char>> read_module_file(const std::string &path, std::string &error) {
    common::FileReadError failure;
    const auto bytes = common::read_bounded_file(path, max_module_file_size, failure);
    if (!bytes) {
        // The size limit, a failed open and a failed read each get their own wording.
        error = failure.too_large ? path + " is " + failure.reason + ": not a module"
                                  : (failure.open_failed ? "cannot open " : "cannot read ") + path + ": " + failure.reason;
        return std::nullopt;
    }
    return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

// `bytes` may be just the start of the file, while `file_size` is the size of all of it, against
// which the readers check segments and tables.
std::optional<Refusal> check_first_part(std::span<const unsigned char> bytes, uint64_t file_size) {
#if defined(_WIN32)
    constexpr bool pe_here = true;
#else
    constexpr bool pe_here = false;
#endif
    if (looks_like_elf(bytes)) return elf_unloadable(bytes, file_size, !pe_here);
    if (looks_like_pe(bytes)) return pe_unloadable(bytes, file_size, pe_here);
    return damaged(not_a_module(bytes));
}

std::optional<Refusal> check_loadable(std::span<const unsigned char> bytes) {
    return check_first_part(bytes, bytes.size());
}

std::optional<Refusal> check_module_file(const std::string &path) {
    // Has to come before the open, which on a named pipe could wait for a writer.
    if (auto special = special_file(path)) return damaged(*special);
    FILE *f = native_path::open_file(path, "rb");
    if (f == nullptr) return damaged("cannot open " + path + ": " + std::strerror(errno));
    // The headers of a module lie at its start; only a file whose headers
    // do not is read whole, to say exactly what is wrong with it.
    std::vector<unsigned char> first(first_part_size);
    errno = 0;
    first.resize(std::fread(first.data(), 1, first.size(), f));
    // Saved at once, because the seek and the close below may change errno.
    const int read_errno = errno;
    const bool failed = std::ferror(f) != 0;
    // Set only when the read came up short. A file of exactly 4096 bytes fills the buffer without
    // reaching the end, so it takes the seek below and gets its size from there.
    const bool whole = std::feof(f) != 0;
    long end = -1;
    if (!failed && !whole && std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    std::fclose(f);
    if (failed) return damaged("cannot read " + path + ": " + std::strerror(read_errno));
    std::optional<Refusal> refusal;
    if (whole) refusal = check_first_part(first, first.size());
    else if (end >= 0) refusal = check_first_part(first, static_cast<uint64_t>(end));
    // A first part that passes settles the matter, and the rest of the file is not read.
    if ((whole || end >= 0) && !refusal) return std::nullopt;
    // The buffer held the entire file, so reading it again could not change the answer.
    if (whole && refusal) return Refusal{refusal->foreign, path + ": " + refusal->reason};
    std::string error;
    const auto bytes = read_module_file(path, error);
    if (!bytes) return damaged(error);
    // The refusal of a first part may only mean that the headers run past 4096 bytes, so the
    // answer for the whole file replaces it, and may be that the module is loadable.
    refusal = check_loadable(*bytes);
    if (refusal) refusal->reason = path + ": " + refusal->reason;
    return refusal;
}

std::optional<std::span<const unsigned char>> version_resource(std::span<const unsigned char> bytes,
                                                               std::string &error) {
    if (looks_like_elf(bytes)) {
        const auto elf = read_elf(bytes, error);
        if (!elf) return std::nullopt;
        const ElfSection *s = elf->section(version_section);
        if (s == nullptr) {
            error = std::string("no ") + version_section + " section";
            return std::nullopt;
        }
        // Leads into `bytes`, which the caller has to keep alive. A section without bytes in the
        // file gives an empty span, not an error.
        return section_bytes(bytes, *s);
    }
    if (looks_like_pe(bytes)) {
        const auto pe = read_pe(bytes, error);
        if (!pe) return std::nullopt;
        return pe_resource(bytes, *pe, pe_resource_version, version_resource_id, version_resource_language, error);
    }
    error = not_a_module(bytes);
    return std::nullopt;
}

// Gives an empty string for anything the full readers reject, and drops their error text.
std::string describe_module(std::span<const unsigned char> bytes) {
    std::string error;
    if (looks_like_elf(bytes))
        if (const auto elf = read_elf(bytes, error))
            return "an " + elf_machine_name(elf->machine) + " ELF " +
                   (elf->type == elf_type_shared ? "shared library" : "file");
    if (looks_like_pe(bytes))
        if (const auto pe = read_pe(bytes, error))
            return "an " + pe_machine_name(pe->machine) + " Windows " +
                   ((pe->characteristics & pe_characteristic_dll) != 0 ? "DLL" : "image");
    return "";
}

} // namespace binfmt
