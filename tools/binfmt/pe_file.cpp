/*
 * Parses a 64-bit PE image held as bytes and finds one resource in it. read_pe treats the bytes as
 * the whole file and hands them to read_pe_headers, which goes from the DOS header over the COFF
 * and optional headers to the section table and fills a PeFile. pe_resource takes that PeFile
 * together with the file's bytes, turns the resource RVA into a file offset through the sections,
 * and descends by type, id and language with ResourceTree. Failures come back as an empty optional
 * with a sentence in `error`.
 */
#include "binfmt/pe_file.h"

#include <cstdio>
#include <cstring>

#include "binfmt/byte_view.h"
#include "common/text_escape.h"

namespace binfmt {
namespace {

constexpr uint32_t coff_header_size = 20, section_header_size = 40;
constexpr uint16_t optional_magic_pe32plus = 0x20B, optional_magic_pe32 = 0x10B;
// Data directories take 8 bytes each (RVA, then size), so this one starts at 112 + 2 * 8 = 128 in
// the optional header.
constexpr uint32_t resource_directory_index = 2;
// Past the fixed fields of a PE32+ optional header come the data directories.
constexpr uint32_t data_directory_count_at = 108, data_directories_at = 112;

std::string cut_short(const std::string &what, uint64_t end, uint64_t size) {
    return "cut short: " + what + " ends at byte " + std::to_string(end) + ", the file has " +
           std::to_string(size) + " bytes";
}

// Walks the three levels of a resource directory (type, name, language).
// Every offset is relative to the start of the directory, inside `tree`.
class ResourceTree {
public:
    explicit ResourceTree(std::span<const unsigned char> tree) : tree_(tree) {}

    // The entry of `directory_at` with identifier `id` (any when `any`):
    // its OffsetToData field.
    std::optional<uint32_t> find(uint32_t directory_at, uint32_t id, bool any, std::string &error) const {
        // The 16-byte directory header ends with two counts, named entries first and numbered ones
        // after. pe_resource masks off the top bit of each directory offset, so adding 12 or 14
        // cannot wrap.
        const auto named = tree_.u16(directory_at + 12), ids = tree_.u16(directory_at + 14);
        if (!named || !ids) {
            error = "the resource directory runs past its section";
            return std::nullopt;
        }
        const uint32_t count = uint32_t{*named} + *ids;
        // This one check covers the whole entry array, which is why the loop below may dereference
        // its reads unchecked.
        if (!tree_.holds(uint64_t{directory_at} + 16, uint64_t{count} * 8)) {
            error = "the resource directory runs past its section";
            return std::nullopt;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t entry = uint64_t{directory_at} + 16 + uint64_t{i} * 8;
            const uint32_t name = *tree_.u32(entry), target = *tree_.u32(entry + 4);
            // With the top bit set the field is the offset of a name string, which must not be
            // compared with a numeric id.
            if ((name & 0x80000000u) != 0 && !any) continue; // named, not numbered
            if (any || name == id) return target;
        }
        // A plain miss leaves `error` untouched, while damage fills it. pe_resource relies on this
        // to tell an absent entry from a broken directory.
        return std::nullopt;
    }

private:
    ByteView tree_;
};

} // namespace

bool looks_like_pe(std::span<const unsigned char> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
}

std::string pe_machine_name(uint16_t machine) {
    if (machine == pe_machine_amd64) return "x86-64";
    if (machine == pe_machine_arm64) return "arm64";
    char s[24];
    std::snprintf(s, sizeof s, "machine 0x%X", unsigned{machine});
    return s;
}

std::optional<PeFile> read_pe(std::span<const unsigned char> bytes, std::string &error) {
    return read_pe_headers(bytes, bytes.size(), error);
}

// Headers must lie within `bytes`, but section data is only measured against `file_size`. A first
// part that stops before the end of the section table is therefore reported as cut short, however
// large the file is.
std::optional<PeFile> read_pe_headers(std::span<const unsigned char> bytes, uint64_t file_size,
                                      std::string &error) {
    const ByteView f(bytes);
    if (!looks_like_pe(bytes)) {
        error = "not a PE image";
        return std::nullopt;
    }
    // The DOS header keeps the offset of the PE signature in its last four bytes, 0x3C to 0x3F.
    const auto pe_at = f.u32(0x3C);
    if (!pe_at) {
        error = cut_short("the DOS header", 0x40, f.size());
        return std::nullopt;
    }
    const auto signature = f.range(*pe_at, 4);
    if (!signature || std::memcmp(signature->data(), "PE\0\0", 4) != 0) {
        error = signature ? "a DOS program, not a PE image" : cut_short("the PE signature", uint64_t{*pe_at} + 4, f.size());
        return std::nullopt;
    }
    // Offsets are 64-bit from here on, since a 32-bit signature offset near the top of its range
    // would wrap when header sizes are added.
    const uint64_t coff = uint64_t{*pe_at} + 4;
    if (!f.holds(coff, coff_header_size)) {
        error = cut_short("the COFF header", coff + coff_header_size, f.size());
        return std::nullopt;
    }
    PeFile pe;
    pe.machine = *f.u16(coff);
    const uint16_t section_count = *f.u16(coff + 2), optional_size = *f.u16(coff + 16);
    pe.characteristics = *f.u16(coff + 18);
    const uint64_t optional = coff + coff_header_size;
    if (!f.holds(optional, optional_size) || optional_size < 2) {
        error = cut_short("the optional header", optional + optional_size, f.size());
        return std::nullopt;
    }
    const uint16_t magic = *f.u16(optional);
    if (magic != optional_magic_pe32plus) {
        error = magic == optional_magic_pe32 ? "a 32-bit PE image, not a 64-bit one" : "a PE image with an unknown optional header";
        return std::nullopt;
    }
    if (optional_size < data_directories_at) {
        error = "the optional header is too short for a PE32+ image";
        return std::nullopt;
    }
    const uint32_t directories = *f.u32(optional + data_directory_count_at);
    // The directory count and the header size must both cover the resource entry: at least 3
    // directories and 112 + 3 * 8 = 136 bytes. Otherwise the RVA and size stay 0, which
    // pe_resource reports as an image without resources.
    if (directories > resource_directory_index &&
        uint64_t{data_directories_at} + (uint64_t{resource_directory_index} + 1) * 8 <= optional_size) {
        pe.resource_rva = *f.u32(optional + data_directories_at + resource_directory_index * 8);
        pe.resource_size = *f.u32(optional + data_directories_at + resource_directory_index * 8 + 4);
    }
    // The table follows the optional header at its declared size, not at the end of the known
    // fields, so a longer header still leads to the right place.
    const uint64_t table = optional + optional_size;
    if (!f.holds(table, uint64_t{section_count} * section_header_size)) {
        error = cut_short("the section table", table + uint64_t{section_count} * section_header_size, f.size());
        return std::nullopt;
    }
    for (uint64_t i = 0; i < section_count; ++i) {
        const uint64_t h = table + i * section_header_size;
        PeSection s;
        const auto name = *f.range(h, 8);
        // A name of exactly 8 characters has no NUL, so the length is bounded by the field.
        s.name.assign(reinterpret_cast<const char *>(name.data()), strnlen(reinterpret_cast<const char *>(name.data()), 8));
        s.virtual_size = *f.u32(h + 8);
        s.virtual_address = *f.u32(h + 12);
        s.raw_size = *f.u32(h + 16);
        s.raw_offset = *f.u32(h + 20);
        // A section without raw data occupies nothing in the file, so its offset is ignored. For
        // the others, with a file of 1000 bytes, offset 600 and size 500, 500 exceeds the
        // remaining 400 and the section is refused as ending at byte 1100.
        if (s.raw_size != 0 && (s.raw_offset > file_size || s.raw_size > file_size - s.raw_offset)) {
            error = cut_short("section " + common::escape_bytes(s.name, common::Shown::ascii_quoted), uint64_t{s.raw_offset} + s.raw_size, file_size);
            return std::nullopt;
        }
        pe.sections.push_back(std::move(s));
    }
    return pe;
}

// `error` must be empty on entry: the steps below read a filled `error` as damage, and would then
// skip both the fallback to another language and the message for a missing resource. `bytes` must
// start at the file's first byte, because raw offsets count from there.
std::optional<std::span<const unsigned char>> pe_resource(std::span<const unsigned char> bytes,
                                                          const PeFile &pe, uint32_t type, uint32_t id,
                                                          uint32_t language, std::string &error) {
    if (pe.resource_rva == 0 || pe.resource_size == 0) {
        error = "the image has no resources";
        return std::nullopt;
    }
    // The section that holds the resource directory; the directory may use
    // only the section's bytes that are in the file.
    const PeSection *home = nullptr;
    for (const PeSection &s : pe.sections)
        if (pe.resource_rva >= s.virtual_address && pe.resource_rva - s.virtual_address < s.raw_size) home = &s;
    if (home == nullptr) {
        error = "the resource directory lies in no section of the file";
        return std::nullopt;
    }
    // With a resource RVA of 0x5100 in a section at 0x5000 holding 0x400 raw bytes, the tree
    // starts 0x100 into the section and may use 0x300 bytes. The choice of `home` guarantees that
    // `start` is below raw_size, so the subtraction cannot wrap.
    const uint32_t start = pe.resource_rva - home->virtual_address;
    const auto tree_bytes = ByteView(bytes).range(uint64_t{home->raw_offset} + start, home->raw_size - start);
    if (!tree_bytes) {
        error = "the resource directory lies outside the file";
        return std::nullopt;
    }
    const ResourceTree tree(*tree_bytes);
    const ByteView data(*tree_bytes);
    const std::string which = "resource type " + std::to_string(type) + " id " + std::to_string(id);
    // Type and name entries lead to directories, language entries to data.
    uint32_t at = 0;
    for (int level = 0; level < 2; ++level) {
        const auto next = tree.find(at, level == 0 ? type : id, false, error);
        if (!next) {
            if (error.empty()) error = "the image has no " + which;
            return std::nullopt;
        }
        // The top bit of a target marks a subdirectory. It must be set at the type and id levels,
        // and clear at the language level below.
        if ((*next & 0x80000000u) == 0) {
            error = "the resource directory is damaged: a data entry where a directory belongs";
            return std::nullopt;
        }
        at = *next & 0x7FFFFFFFu;
    }
    auto leaf = tree.find(at, language, false, error);
    // Passing `any` takes the first entry, named or numbered. A damaged directory has filled
    // `error` by now and gets no second try.
    if (!leaf && error.empty()) leaf = tree.find(at, 0, true, error);
    if (!leaf) {
        if (error.empty()) error = "the image has no " + which + " in any language";
        return std::nullopt;
    }
    if ((*leaf & 0x80000000u) != 0) {
        error = "the resource directory is damaged: a directory where data belongs";
        return std::nullopt;
    }
    // The leaf is a data entry inside the tree, but the RVA it holds is relative to the image and
    // not to the tree.
    const auto rva = data.u32(*leaf), size = data.u32(uint64_t{*leaf} + 4);
    if (!rva || !size) {
        error = "the resource directory runs past its section";
        return std::nullopt;
    }
    // The data is addressed by RVA, in whichever section holds it.
    for (const PeSection &s : pe.sections) {
        if (*rva < s.virtual_address || *rva - s.virtual_address >= s.raw_size) continue;
        const uint32_t offset = *rva - s.virtual_address;
        // Data must end within the raw bytes of the section it starts in; it is never continued
        // into the next one.
        if (*size > s.raw_size - offset) break;
        // The result is a view and owns nothing, so the caller must keep the file's bytes alive
        // while using it.
        if (auto r = ByteView(bytes).range(uint64_t{s.raw_offset} + offset, *size)) return r;
        break;
    }
    error = "the data of " + which + " lies outside the file";
    return std::nullopt;
}

} // namespace binfmt
