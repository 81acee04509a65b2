/*
 * Finds a section by name in an ELF file and returns a copy of its bytes. The whole file is read
 * into memory, the ELF header gives the section header table, and the table's string section gives
 * the names to compare. The first section with the wanted name ends the search; each failure sets
 * the error text and returns nothing.
 */
#include "module_section.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qzcat {

std::optional<std::vector<unsigned char>> read_module_section(const std::string &path,
                                                              const std::string &name,
                                                              std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    const std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), {});
    // Every read is checked against the file size: the file is the user's.
    auto get = [&](uint64_t at, unsigned width, uint64_t &v) {
        // Subtracting from the file size avoids at + width, which could wrap around for an offset
        // near the top of 64 bits.
        if (at > f.size() || width > f.size() - at) return false;
        v = 0;
        // The lowest byte comes first: 34 12 gives 0x1234.
        for (unsigned i = 0; i < width; ++i) v |= uint64_t{f[at + i]} << (8 * i);
        return true;
    };
    uint64_t shoff = 0, shentsize = 0, shnum = 0, shstrndx = 0, names = 0;
    // The order matters: each test runs only when those before it passed, so the last read uses
    // table values already fetched and an index known to be below shnum.
    if (f.size() < 64 || std::memcmp(f.data(), "\x7f" "ELF\x02\x01", 6) != 0 ||
        !get(0x28, 8, shoff) || !get(0x3A, 2, shentsize) || !get(0x3C, 2, shnum) ||
        !get(0x3E, 2, shstrndx) || shentsize < 0x40 || shstrndx >= shnum ||
        !get(shoff + shstrndx * shentsize + 0x18, 8, names)) {
        error = path + " is not a 64-bit little-endian ELF file";
        return std::nullopt;
    }
    for (uint64_t i = 0; i < shnum; ++i) {
        const uint64_t header = shoff + i * shentsize;
        uint64_t name_offset = 0, offset = 0, size = 0;
        if (!get(header, 4, name_offset) || !get(header + 0x18, 8, offset) ||
            !get(header + 0x20, 8, size))
            break;
        const uint64_t at = names + name_offset;
        // The terminating NUL is compared too, so ".rsrc" does not match a section called
        // ".rsrc2".
        if (at > f.size() || name.size() + 1 > f.size() - at ||
            std::memcmp(f.data() + at, name.c_str(), name.size() + 1) != 0)
            continue;
        if (offset > f.size() || size > f.size() - offset) break;
        return std::vector<unsigned char>(f.begin() + static_cast<std::ptrdiff_t>(offset),
                                          f.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    error = path + " has no " + name + " section";
    return std::nullopt;
}

} // namespace qzcat
