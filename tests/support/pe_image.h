// The smallest 64-bit Windows DLL image a reader of PE files must accept:
// headers, one .rsrc section, and a resource directory that holds one
// RT_VERSION resource (id 1, language 1033) with the given bytes. The
// tests build .dll files from it on any platform.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace testing_host {

struct PeImageOptions {
    uint16_t machine = 0x8664;         // AMD64
    uint16_t magic = 0x20B;            // PE32+
    uint16_t characteristics = 0x2022; // DLL, executable, large addresses
};

inline std::vector<unsigned char> pe_image(const std::vector<unsigned char> &version_block,
                                           const PeImageOptions &o = {}) {
    constexpr uint32_t optional_at = 0x58, table_at = optional_at + 0xF0, raw_at = 0x200, rva = 0x1000;
    constexpr uint32_t block_at = 0x58; // in the section, after three directories and a data entry
    const uint32_t section_size = block_at + static_cast<uint32_t>(version_block.size());
    const uint32_t raw_size = (section_size + 0x1FF) & ~0x1FFu;
    std::vector<unsigned char> f(raw_at + raw_size, 0);
    auto put16 = [&](uint32_t at, uint32_t v) { f[at] = v & 0xFF, f[at + 1] = (v >> 8) & 0xFF; };
    auto put32 = [&](uint32_t at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
    f[0] = 'M', f[1] = 'Z';
    put32(0x3C, 0x40);
    std::memcpy(&f[0x40], "PE\0\0", 4);
    put16(0x44, o.machine);
    put16(0x46, 1);    // one section
    put16(0x54, 0xF0); // the size of a PE32+ optional header
    put16(0x56, o.characteristics);
    put16(optional_at, o.magic);
    put32(optional_at + 108, 16); // data directories
    put32(optional_at + 112 + 2 * 8, rva);
    put32(optional_at + 112 + 2 * 8 + 4, section_size);
    std::memcpy(&f[table_at], ".rsrc", 5);
    put32(table_at + 8, section_size);
    put32(table_at + 12, rva);
    put32(table_at + 16, raw_size);
    put32(table_at + 20, raw_at);
    // type 16 -> name 1 -> language 1033 -> data entry -> the block
    const uint32_t dirs[3][2] = {{16, 0x80000018u}, {1, 0x80000030u}, {0x409, 0x48}};
    for (uint32_t level = 0; level < 3; ++level) {
        const uint32_t at = raw_at + level * 0x18;
        put16(at + 14, 1); // one entry with an id
        put32(at + 16, dirs[level][0]);
        put32(at + 20, dirs[level][1]);
    }
    put32(raw_at + 0x48, rva + block_at);
    put32(raw_at + 0x4C, static_cast<uint32_t>(version_block.size()));
    if (!version_block.empty()) std::memcpy(&f[raw_at + block_at], version_block.data(), version_block.size());
    return f;
}

} // namespace testing_host
