// Reads a VS_VERSION_INFO block: the fixed file information, the strings
// of each string table, and the translations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qzcat {

struct VersionString {
    std::string table, key, value;
    uint16_t slot_width; // wValueLength, in UTF-16 units
};

struct VersionInfo {
    std::size_t size = 0;
    uint32_t fixed[13] = {}; // VS_FIXEDFILEINFO in order, dwSignature first
    std::vector<VersionString> strings;
    std::vector<uint32_t> translations; // language in the low half
};

// Nothing, with the reason in `error`, when the block is malformed.
std::optional<VersionInfo> read_version_info(const std::vector<unsigned char> &block,
                                             std::string &error);

} // namespace qzcat
