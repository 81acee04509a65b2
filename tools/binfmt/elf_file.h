// A strict reader of 64-bit little-endian ELF files: the file header, the
// program headers and the section headers with their names, each checked
// against the file size before it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace binfmt {

constexpr uint16_t elf_machine_x86_64 = 62;
constexpr uint16_t elf_machine_aarch64 = 183;
constexpr uint16_t elf_type_shared = 3; // ET_DYN
constexpr uint32_t elf_segment_load = 1;               // PT_LOAD
constexpr uint32_t elf_segment_tls = 7;                // PT_TLS
constexpr uint32_t elf_segment_gnu_stack = 0x6474e551; // PT_GNU_STACK
constexpr uint32_t elf_section_nobits = 8; // SHT_NOBITS: no bytes in the file
constexpr uint64_t elf_section_alloc = 0x2; // SHF_ALLOC: mapped at load

struct ElfSegment {
    uint32_t type = 0;
    uint64_t offset = 0, address = 0, file_size = 0, memory_size = 0;
};

struct ElfSection {
    std::string name;
    uint32_t type = 0;
    uint64_t flags = 0, offset = 0, size = 0;
};

struct ElfFile {
    uint16_t type = 0, machine = 0;
    std::vector<ElfSegment> segments;
    std::vector<ElfSection> sections;

    const ElfSection *section(const std::string &name) const;
};

// True when the bytes begin like an ELF file of any kind.
bool looks_like_elf(std::span<const unsigned char> bytes);

// Reads the headers. Nothing, with a sentence in `error` saying what is
// wrong ("cut short: ..."), when any header or table does not fit the
// file, or when the file is not 64-bit little-endian ELF.
std::optional<ElfFile> read_elf(std::span<const unsigned char> bytes, std::string &error);

// The same checks on the first part of a file of `file_size` bytes, for a
// loader that needs the headers only: the program headers are read, the
// segments and the section header table are checked against `file_size`,
// and the sections are left unread (the result has none).
std::optional<ElfFile> read_elf_headers(std::span<const unsigned char> first_part, uint64_t file_size,
                                        std::string &error);

// The bytes of a section that read_elf returned, which lie in the file.
std::span<const unsigned char> section_bytes(std::span<const unsigned char> file, const ElfSection &section);

// "x86-64", "aarch64", or "machine 40".
std::string elf_machine_name(uint16_t machine);

} // namespace binfmt
