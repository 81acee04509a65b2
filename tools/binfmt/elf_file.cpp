#include "elf_file.h"

#include <cstring>

#include "byte_view.h"

namespace binfmt {
namespace {

constexpr uint64_t header_size = 64, program_header_size = 56, section_header_size = 64;

std::string bytes_text(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::string cut_short(const std::string &what, uint64_t end, uint64_t size) {
    return "cut short: " + what + " ends at byte " + std::to_string(end) + ", the file has " + bytes_text(size);
}

// The end of a table of `count` entries of `entry` bytes at `offset`, or
// nothing when it cannot be represented.
std::optional<uint64_t> table_end(uint64_t offset, uint64_t count, uint64_t entry) {
    const uint64_t length = count * entry; // count and entry are 16-bit: no overflow
    if (offset > UINT64_MAX - length) return std::nullopt;
    return offset + length;
}

// The dynamic loader maps the loadable segments and then reads the others
// (dynamic table, notes, RELRO) through the mapping without checking them,
// so a table in which they do not fit would make it fault. Here they must
// fit: loadable segments in ascending order without overlap, each holding
// at least its file bytes in memory, and every other segment inside one.
std::optional<std::string> segment_layout_error(const std::vector<ElfSegment> &segments) {
    auto end = [](uint64_t at, uint64_t size) { return at <= UINT64_MAX - size ? std::optional(at + size) : std::nullopt; };
    const ElfSegment *previous = nullptr;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ElfSegment &s = segments[i];
        if (s.type != elf_segment_load) continue;
        const std::string name = "loadable segment " + std::to_string(i);
        if (s.memory_size < s.file_size)
            return name + " takes " + bytes_text(s.memory_size) + " in memory for " + bytes_text(s.file_size) +
                   " of the file";
        if (!end(s.address, s.memory_size)) return name + " ends beyond the address space";
        if (previous != nullptr && s.address < previous->address + previous->memory_size)
            return name + " overlaps or precedes the loadable segment before it";
        previous = &s;
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ElfSegment &s = segments[i];
        // A TLS segment's zero-filled part lies in no mapping of its own.
        const uint64_t size = s.type == elf_segment_tls ? s.file_size : s.memory_size;
        if (s.type == elf_segment_load || s.type == elf_segment_gnu_stack || size == 0) continue;
        const auto last = end(s.address, size);
        bool inside = false;
        for (const ElfSegment &l : segments)
            inside = inside || (l.type == elf_segment_load && last && s.address >= l.address &&
                                *last <= l.address + l.memory_size);
        if (!inside) return "segment " + std::to_string(i) + " (type " + std::to_string(s.type) + ") lies outside the loadable segments";
    }
    return std::nullopt;
}

} // namespace

const ElfSection *ElfFile::section(const std::string &name) const {
    for (const ElfSection &s : sections)
        if (s.name == name) return &s;
    return nullptr;
}

bool looks_like_elf(std::span<const unsigned char> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "\x7f" "ELF", 4) == 0;
}

std::string elf_machine_name(uint16_t machine) {
    if (machine == elf_machine_x86_64) return "x86-64";
    if (machine == elf_machine_aarch64) return "aarch64";
    return "machine " + std::to_string(machine);
}

namespace {

std::optional<ElfFile> read(std::span<const unsigned char> bytes, uint64_t file_size, bool sections,
                            std::string &error) {
    const ByteView f(bytes);
    auto in_file = [&](uint64_t at, uint64_t length) { return at <= file_size && length <= file_size - at; };
    if (!looks_like_elf(bytes)) {
        error = "not an ELF file";
        return std::nullopt;
    }
    if (f.size() < header_size) {
        error = cut_short("the ELF header", header_size, f.size());
        return std::nullopt;
    }
    if (bytes[4] != 2) {
        error = bytes[4] == 1 ? "a 32-bit ELF file, not a 64-bit one" : "an ELF file of unknown class " + std::to_string(bytes[4]);
        return std::nullopt;
    }
    if (bytes[5] != 1) {
        error = bytes[5] == 2 ? "a big-endian ELF file, not a little-endian one" : "an ELF file of unknown byte order " + std::to_string(bytes[5]);
        return std::nullopt;
    }
    if (bytes[6] != 1) {
        error = "an ELF file of unknown version " + std::to_string(bytes[6]);
        return std::nullopt;
    }
    ElfFile elf;
    elf.type = *f.u16(0x10);
    elf.machine = *f.u16(0x12);
    const uint64_t phoff = *f.u64(0x20), shoff = *f.u64(0x28);
    const uint16_t phentsize = *f.u16(0x36), phnum = *f.u16(0x38);
    const uint16_t shentsize = *f.u16(0x3A), shnum = *f.u16(0x3C), shstrndx = *f.u16(0x3E);

    if (phnum != 0) {
        if (phentsize != program_header_size) {
            error = "program headers of " + bytes_text(phentsize) + ", not 56";
            return std::nullopt;
        }
        const auto end = table_end(phoff, phnum, phentsize);
        if (!end || *end > f.size()) {
            error = cut_short("the program header table", end.value_or(UINT64_MAX), f.size());
            return std::nullopt;
        }
        for (uint64_t i = 0; i < phnum; ++i) {
            const uint64_t h = phoff + i * phentsize;
            ElfSegment s{*f.u32(h), *f.u64(h + 0x08), *f.u64(h + 0x10), *f.u64(h + 0x20), *f.u64(h + 0x28)};
            if (s.type == elf_segment_load && !in_file(s.offset, s.file_size)) {
                const bool representable = s.offset <= UINT64_MAX - s.file_size;
                error = cut_short("loadable segment " + std::to_string(i),
                                  representable ? s.offset + s.file_size : UINT64_MAX, file_size);
                return std::nullopt;
            }
            elf.segments.push_back(s);
        }
        if (auto layout = segment_layout_error(elf.segments)) {
            error = *layout;
            return std::nullopt;
        }
    }
    if (shnum != 0) {
        if (shentsize != section_header_size) {
            error = "section headers of " + bytes_text(shentsize) + ", not 64";
            return std::nullopt;
        }
        const auto end = table_end(shoff, shnum, shentsize);
        if (!end || *end > file_size) {
            error = cut_short("the section header table", end.value_or(UINT64_MAX), file_size);
            return std::nullopt;
        }
        if (!sections) return elf;
        if (shstrndx >= shnum) {
            error = "the section name table is section " + std::to_string(shstrndx) + " of " + std::to_string(shnum);
            return std::nullopt;
        }
        const uint64_t names_at = shoff + uint64_t{shstrndx} * shentsize;
        const uint64_t names_offset = *f.u64(names_at + 0x18), names_size = *f.u64(names_at + 0x20);
        const auto names = f.range(names_offset, names_size);
        if (!names) {
            error = cut_short("the section name table", names_offset <= UINT64_MAX - names_size ? names_offset + names_size : UINT64_MAX, f.size());
            return std::nullopt;
        }
        for (uint64_t i = 0; i < shnum; ++i) {
            const uint64_t h = shoff + i * shentsize;
            ElfSection s;
            const uint32_t name_offset = *f.u32(h);
            s.type = *f.u32(h + 0x04);
            s.flags = *f.u64(h + 0x08);
            s.offset = *f.u64(h + 0x18);
            s.size = *f.u64(h + 0x20);
            if (i == 0) {
                elf.sections.push_back(s); // the null section
                continue;
            }
            if (name_offset >= names->size()) {
                error = "section " + std::to_string(i) + " has its name outside the name table";
                return std::nullopt;
            }
            const auto *first = names->data() + name_offset;
            const void *nul = std::memchr(first, 0, names->size() - name_offset);
            if (nul == nullptr) {
                error = "section " + std::to_string(i) + " has a name without its terminating NUL";
                return std::nullopt;
            }
            s.name.assign(reinterpret_cast<const char *>(first), static_cast<const unsigned char *>(nul) - first);
            if (s.type != elf_section_nobits && !f.holds(s.offset, s.size)) {
                error = cut_short("section " + printable_name(s.name), s.offset <= UINT64_MAX - s.size ? s.offset + s.size : UINT64_MAX, f.size());
                return std::nullopt;
            }
            elf.sections.push_back(std::move(s));
        }
    }
    return elf;
}

} // namespace

std::optional<ElfFile> read_elf(std::span<const unsigned char> bytes, std::string &error) {
    return read(bytes, bytes.size(), true, error);
}

std::optional<ElfFile> read_elf_headers(std::span<const unsigned char> first_part, uint64_t file_size,
                                        std::string &error) {
    return read(first_part, file_size, false, error);
}

std::span<const unsigned char> section_bytes(std::span<const unsigned char> file, const ElfSection &section) {
    if (section.type == elf_section_nobits) return {};
    return ByteView(file).range(section.offset, section.size).value_or(std::span<const unsigned char>{});
}

} // namespace binfmt
