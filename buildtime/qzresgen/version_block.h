// The version resource of one edition: a VS_VERSION_INFO block, byte for
// byte as Windows reads it from a type 16 resource (UTF-16LE keys, nodes
// aligned to 32 bits, each node's length without its trailing padding).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qzresgen/build_settings.h"

namespace resgen {

struct EditionIdentity {
    std::string module_name; // "qzlex731en": InternalName
    std::string file_name;   // "qzlex731en.so": OriginalFilename
    uint32_t resource_time;  // seconds since 1970: dwFileVersionLS
};

// One String of the table with its fixed slot width in UTF-16 units,
// terminating NUL included.
struct VersionString {
    std::string key, value;
    std::size_t slot_width;
};

// The eight strings in table order. Their widths do not depend on the
// edition, so every edition's block has the same length.
std::vector<VersionString> version_strings(const BuildSettings &settings,
                                           const EditionIdentity &edition);

// Empty `error` and the block, or a message naming the string that does not
// fit its slot (nothing is ever truncated).
std::vector<unsigned char> version_block(const BuildSettings &settings,
                                         const EditionIdentity &edition, std::string &error);

} // namespace resgen
