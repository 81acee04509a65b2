// Reads one named section of a 64-bit little-endian ELF file, straight from
// the file, the way a tool that never loads the module sees it.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace elf_sections {

struct Section {
    uint64_t flags = 0; // sh_flags; 0x2 is SHF_ALLOC
    uint32_t type = 0;  // sh_type
    std::vector<unsigned char> bytes;
};

// Gives the first section of that name, with its bytes copied out. An unreadable file, another ELF
// class or byte order, tables outside the file and an unknown name all give nullopt.
inline std::optional<Section> read(const std::string &path, const std::string &name) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), {});
    // Assembles a little-endian number; bytes past the end of the file count as zero instead of
    // being read.
    auto get = [&](uint64_t at, unsigned width) -> uint64_t {
        uint64_t v = 0;
        for (unsigned i = 0; i < width && at + i < f.size(); ++i) v |= uint64_t{f[at + i]} << (8 * i);
        return v;
    };
    // 64 bytes is the size of the ELF64 header. After the magic, 2 means 64-bit and 1
    // little-endian. The literal is split because E would otherwise be taken as a further hex
    // digit of \x7f.
    if (f.size() < 64 || std::memcmp(f.data(), "\x7f" "ELF\x02\x01", 6) != 0) return std::nullopt;
    const uint64_t shoff = get(0x28, 8), shentsize = get(0x3A, 2), shnum = get(0x3C, 2),
                   shstrndx = get(0x3E, 2);
    if (shoff + shnum * shentsize > f.size() || shstrndx >= shnum) return std::nullopt;
    // Section names are offsets into one string table, whose own file offset is at 0x18 in its
    // section header.
    const uint64_t names = get(shoff + shstrndx * shentsize + 0x18, 8);
    for (uint64_t i = 0; i < shnum; ++i) {
        const uint64_t h = shoff + i * shentsize;
        const uint64_t name_at = names + get(h, 4);
        // Compares the terminating NUL as well, so a search for ".text" does not stop at
        // ".text.hot".
        if (name_at + name.size() >= f.size() ||
            std::memcmp(f.data() + name_at, name.c_str(), name.size() + 1) != 0)
            continue;
        Section s;
        s.type = static_cast<uint32_t>(get(h + 4, 4));
        s.flags = get(h + 8, 8);
        const uint64_t offset = get(h + 0x18, 8), size = get(h + 0x20, 8);
        if (offset + size > f.size()) return std::nullopt;
        s.bytes.assign(f.begin() + static_cast<std::ptrdiff_t>(offset),
                       f.begin() + static_cast<std::ptrdiff_t>(offset + size));
        return s;
    }
    return std::nullopt;
}

} // namespace elf_sections
