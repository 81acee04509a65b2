/*
 * Lays out one edition's version resource as a tree of length-prefixed nodes in a single growing
 * buffer. The strings are made and measured against their slots first, so that an oversized text
 * is refused before a byte is written. Each node is opened, filled with its value or children, and
 * closed, with inner nodes closed before outer ones because a length is taken from the buffer's
 * size at that moment. A refusal returns an empty vector and sets `error`.
 */
#include "qzresgen/version_block.h"

#include <cstdio>

namespace resgen {
namespace {

constexpr uint16_t binary_value = 0, text_value = 1;

// Bytes are only appended or patched in place, so the offset that `open` returns stays valid while
// the vector reallocates; a pointer would not.
class BlockWriter {
public:
    std::vector<unsigned char> bytes;

    // Low byte first whatever the build machine's own byte order; `u32` relies on this and writes
    // its low half first.
    void u16(uint16_t v) {
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    // ASCII only (the settings are checked for it), so one unit per byte.
    void utf16(const std::string &s, std::size_t units) {
        // Units past the end of the text become zero, which supplies both the terminating NUL and
        // the slot's padding. A text longer than `units` would be cut, hence the width check in
        // `version_block`.
        for (std::size_t i = 0; i < units; ++i)
            u16(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    }
    // Counts from the start of the buffer, which is also where the root node starts.
    void align() {
        while (bytes.size() % 4 != 0) bytes.push_back(0);
    }

    // Opens a node: wLength (patched by close), wValueLength, wType, szKey.
    std::size_t open(const std::string &key, uint16_t value_length, uint16_t type) {
        // Padding goes in before `start` is taken, so it counts in the parent's length but not in
        // the previous sibling's.
        align();
        const std::size_t start = bytes.size();
        u16(0);
        u16(value_length);
        u16(type);
        utf16(key, key.size() + 1);
        // The value must start on a 32-bit boundary. For VS_VERSION_INFO, 6 header bytes and 16
        // units of key make 38, padded to 40.
        align();
        return start;
    }
    // The node ends here, before any padding that its next sibling needs.
    void close(std::size_t start) {
        // Keeps only 16 bits of the length. The size check at the end of `version_block` covers
        // the nested nodes too, as none is longer than the root.
        const std::size_t length = bytes.size() - start;
        bytes[start] = static_cast<unsigned char>(length);
        bytes[start + 1] = static_cast<unsigned char>(length >> 8);
    }
};

// Pads 3 to "03" but leaves 100 as three digits; `version_block` refuses such a number.
std::string two_digits(uint16_t n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02u", unsigned{n});
    return digits;
}

} // namespace

std::vector<VersionString> version_strings(const BuildSettings &s, const EditionIdentity &e) {
    const std::string product_version =
        std::to_string(s.release_number) + "." + two_digits(s.sub_release_number);
    // The time is split into two 16-bit halves: release 7, sub-release 3 and time 1700000000 give
    // "7.03.25939.61696".
    const std::string file_version = product_version + "." +
                                     std::to_string(e.resource_time >> 16) + "." +
                                     std::to_string(e.resource_time & 0xFFFF);
    return {
        {"CompanyName", s.company_name, s.company_name.size() + 1},
        {"FileDescription", s.product_name, 40},
        {"FileVersion", file_version, 25},
        {"InternalName", e.module_name, 25},
        {"LegalCopyright", s.legal_notice, 45},
        {"OriginalFilename", e.file_name, 25},
        {"ProductName", s.product_name, 40},
        {"ProductVersion", product_version, 20},
    };
}

std::vector<unsigned char> version_block(const BuildSettings &s, const EditionIdentity &e,
                                         std::string &error) {
    const std::vector<VersionString> strings = version_strings(s, e);
    for (const VersionString &v : strings) {
        // The extra one is for the NUL, so a slot of 40 holds 39 characters. The CompanyName slot
        // is sized from its own value and always passes.
        if (v.value.size() + 1 > v.slot_width) {
            error = v.key + " '" + v.value + "' has " + std::to_string(v.value.size()) +
                    " characters; its slot holds " + std::to_string(v.slot_width - 1);
            return {};
        }
    }
    if (s.sub_release_number > 99) {
        error = "the sub-release number " + std::to_string(s.sub_release_number) +
                " does not fit the two digits of the version texts";
        return {};
    }

    BlockWriter w;
    constexpr uint16_t fixed_info_size = 13 * 4;
    const std::size_t root = w.open("VS_VERSION_INFO", fixed_info_size, binary_value);
    // The release goes in the high half: 7 and 3 give 0x00070003.
    const uint32_t file_version_ms =
        static_cast<uint32_t>(s.release_number) << 16 | s.sub_release_number;
    w.u32(0xFEEF04BD);       // dwSignature
    w.u32(0x00010000);       // dwStrucVersion
    w.u32(file_version_ms);  // dwFileVersionMS
    w.u32(e.resource_time);  // dwFileVersionLS
    w.u32(file_version_ms);  // dwProductVersionMS
    w.u32(0);                // dwProductVersionLS
    w.u32(0);                // dwFileFlagsMask
    w.u32(0);                // dwFileFlags
    w.u32(4);                // dwFileOS: VOS__WINDOWS32
    w.u32(1);                // dwFileType: VFT_APP, as the modules have always declared
    w.u32(0);                // dwFileSubtype
    w.u32(0);                // dwFileDateMS
    w.u32(0);                // dwFileDateLS

    const std::size_t file_info = w.open("StringFileInfo", 0, text_value);
    const std::size_t table = w.open("040904e4", 0, text_value);
    for (const VersionString &v : strings) {
        // Text nodes give their value length in UTF-16 units, not bytes: a slot of 25 is declared
        // as 25 and takes 50 bytes. The binary nodes give bytes.
        const std::size_t node =
            w.open(v.key, static_cast<uint16_t>(v.slot_width), text_value);
        w.utf16(v.value, v.slot_width);
        w.close(node);
    }
    // Both must be closed before VarFileInfo opens, or their lengths would take in that sibling.
    w.close(table);
    w.close(file_info);

    const std::size_t var_info = w.open("VarFileInfo", 0, text_value);
    const std::size_t translation = w.open("Translation", 4, binary_value);
    w.u16(0x0000); // language
    w.u16(0x0000); // code page
    w.close(translation);
    w.close(var_info);
    w.close(root);

    // CompanyName is the one string without a fixed slot, so a very long one is what can reach
    // this limit.
    if (w.bytes.size() > 0xFFFF) {
        error = "the version block would exceed 65535 bytes";
        return {};
    }
    return w.bytes;
}

} // namespace resgen
