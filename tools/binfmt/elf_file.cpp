#include "binfmt/elf_file.h"

#include <cstring>

#include "binfmt/byte_view.h"
#include "common/text_escape.h"

namespace binfmt {
namespace {

constexpr uint64_t header_size = 64, program_header_size = 56, section_header_size = 64;

std::string bytes_text(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::string cut_short(const std::string &what, uint64_t end, uint64_t size) {
    return "cut short: " + what + " ends at byte " + std::to_string(end) + ", the file has " + bytes_text(size);
}

// offset + length, or nothing when the sum does not fit in 64 bits.
std::optional<uint64_t> end_of(uint64_t offset, uint64_t length) {
    if (offset > UINT64_MAX - length) return std::nullopt;
    return offset + length;
}

// The end a "cut short" message names: one that does not fit shows as the top.
uint64_t shown_end(uint64_t offset, uint64_t length) { return end_of(offset, length).value_or(UINT64_MAX); }

bool fits(uint64_t offset, uint64_t length, uint64_t size) {
    const auto end = end_of(offset, length);
    return end && *end <= size;
}

// The dynamic loader maps the loadable segments and then reads the others
// (dynamic table, notes, RELRO) through the mapping without checking them,
// so a table in which they do not fit would make it fault. Here they must
// fit: loadable segments in ascending order without overlap, each holding
// at least its file bytes in memory, and every other segment inside one.
std::optional<std::string> segment_layout_error(const std::vector<ElfSegment> &segments) {
    const ElfSegment *previous = nullptr;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ElfSegment &s = segments[i];
        if (s.type != elf_segment_load) continue;
        const std::string name = "loadable segment " + std::to_string(i);
        if (s.memory_size < s.file_size)
            return name + " takes " + bytes_text(s.memory_size) + " in memory for " + bytes_text(s.file_size) +
                   " of the file";
        if (!end_of(s.address, s.memory_size)) return name + " ends beyond the address space";
        if (previous != nullptr && s.address < previous->address + previous->memory_size)
            return name + " overlaps or precedes the loadable segment before it";
        previous = &s;
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ElfSegment &s = segments[i];
        // A TLS segment's zero-filled part lies in no mapping of its own.
        const uint64_t size = s.type == elf_segment_tls ? s.file_size : s.memory_size;
        if (s.type == elf_segment_load || s.type == elf_segment_gnu_stack || size == 0) continue;
        const auto last = end_of(s.address, size);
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

// The fields of the file header that locate the two tables.
struct TableFields {
    uint64_t phoff, shoff;
    uint16_t phentsize, phnum, shentsize, shnum, shstrndx;
};

// Why the first bytes are not the header of a 64-bit little-endian ELF file.
std::optional<std::string> header_error(std::span<const unsigned char> bytes) {
    if (!looks_like_elf(bytes)) return "not an ELF file";
    if (bytes.size() < header_size) return cut_short("the ELF header", header_size, bytes.size());
    if (bytes[4] != 2)
        return bytes[4] == 1 ? "a 32-bit ELF file, not a 64-bit one" : "an ELF file of unknown class " + std::to_string(bytes[4]);
    if (bytes[5] != 1)
        return bytes[5] == 2 ? "a big-endian ELF file, not a little-endian one"
                             : "an ELF file of unknown byte order " + std::to_string(bytes[5]);
    if (bytes[6] != 1) return "an ELF file of unknown version " + std::to_string(bytes[6]);
    return std::nullopt;
}

// The program headers, which must lie in the bytes given; each loadable
// segment must lie in the file of `file_size` bytes.
std::optional<std::string> read_segments(const ByteView &f, const TableFields &t, uint64_t file_size,
                                         std::vector<ElfSegment> &segments) {
    if (t.phnum == 0) return std::nullopt;
    if (t.phentsize != program_header_size) return "program headers of " + bytes_text(t.phentsize) + ", not 56";
    const uint64_t length = uint64_t{t.phnum} * t.phentsize; // 16 bits times 16 bits: no overflow
    if (!fits(t.phoff, length, f.size()))
        return cut_short("the program header table", shown_end(t.phoff, length), f.size());
    for (uint64_t i = 0; i < t.phnum; ++i) {
        const uint64_t h = t.phoff + i * t.phentsize;
        ElfSegment s{*f.u32(h), *f.u64(h + 0x08), *f.u64(h + 0x10), *f.u64(h + 0x20), *f.u64(h + 0x28)};
        if (s.type == elf_segment_load && !fits(s.offset, s.file_size, file_size))
            return cut_short("loadable segment " + std::to_string(i), shown_end(s.offset, s.file_size), file_size);
        segments.push_back(s);
    }
    return segment_layout_error(segments);
}

// The section header table must lie in the file of `file_size` bytes.
std::optional<std::string> section_table_error(const TableFields &t, uint64_t file_size) {
    if (t.shnum == 0) return std::nullopt;
    if (t.shentsize != section_header_size) return "section headers of " + bytes_text(t.shentsize) + ", not 64";
    const uint64_t length = uint64_t{t.shnum} * t.shentsize; // 16 bits times 16 bits: no overflow
    if (!fits(t.shoff, length, file_size))
        return cut_short("the section header table", shown_end(t.shoff, length), file_size);
    return std::nullopt;
}

// The sections with their names, all of which must lie in the bytes given.
std::optional<std::string> read_sections(const ByteView &f, const TableFields &t, std::vector<ElfSection> &sections) {
    if (t.shnum == 0) return std::nullopt;
    if (t.shstrndx >= t.shnum)
        return "the section name table is section " + std::to_string(t.shstrndx) + " of " + std::to_string(t.shnum);
    const uint64_t names_at = t.shoff + uint64_t{t.shstrndx} * t.shentsize;
    const uint64_t names_offset = *f.u64(names_at + 0x18), names_size = *f.u64(names_at + 0x20);
    const auto names = f.range(names_offset, names_size);
    if (!names) return cut_short("the section name table", shown_end(names_offset, names_size), f.size());
    for (uint64_t i = 0; i < t.shnum; ++i) {
        const uint64_t h = t.shoff + i * t.shentsize;
        ElfSection s;
        const uint32_t name_offset = *f.u32(h);
        s.type = *f.u32(h + 0x04);
        s.flags = *f.u64(h + 0x08);
        s.offset = *f.u64(h + 0x18);
        s.size = *f.u64(h + 0x20);
        if (i == 0) {
            sections.push_back(s); // the null section
            continue;
        }
        if (name_offset >= names->size()) return "section " + std::to_string(i) + " has its name outside the name table";
        const auto *first = names->data() + name_offset;
        const void *nul = std::memchr(first, 0, names->size() - name_offset);
        if (nul == nullptr) return "section " + std::to_string(i) + " has a name without its terminating NUL";
        s.name.assign(reinterpret_cast<const char *>(first), static_cast<const unsigned char *>(nul) - first);
        if (s.type != elf_section_nobits && !f.holds(s.offset, s.size))
            return cut_short("section " + common::escape_bytes(s.name, common::Shown::ascii_quoted), shown_end(s.offset, s.size), f.size());
        sections.push_back(std::move(s));
    }
    return std::nullopt;
}

std::optional<ElfFile> read(std::span<const unsigned char> bytes, uint64_t file_size, bool with_sections,
                            std::string &error) {
    auto failed = [&](std::string why) {
        error = std::move(why);
        return std::nullopt;
    };
    if (auto why = header_error(bytes)) return failed(*why);
    const ByteView f(bytes);
    ElfFile elf;
    elf.type = *f.u16(0x10);
    elf.machine = *f.u16(0x12);
    const TableFields t{*f.u64(0x20), *f.u64(0x28), *f.u16(0x36), *f.u16(0x38), *f.u16(0x3A), *f.u16(0x3C), *f.u16(0x3E)};
    if (auto why = read_segments(f, t, file_size, elf.segments)) return failed(*why);
    if (auto why = section_table_error(t, file_size)) return failed(*why);
    if (!with_sections) return elf;
    if (auto why = read_sections(f, t, elf.sections)) return failed(*why);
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
