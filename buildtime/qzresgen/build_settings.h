// The build's identification settings, as CMake wrote them at configure
// time (one "key=value" per line). CMake has checked their shapes; the
// generator checks only what it needs to write them without loss.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resgen {

struct BuildSettings {
    std::string release_id, source_branch, label_1, token_1, label_2, token_2, token_3,
        platform_code;
    uint16_t release_number = 0, sub_release_number = 0;
    std::string company_name, product_name, legal_notice;
};

// Why `path` cannot be read as one of qzresgen's inputs, or "": a folder,
// a pipe or a device is refused before it is opened, as a pipe would block.
std::string unreadable_input(const std::string &path);

// Reads `path`; on failure returns false with one message per problem.
bool read_settings(const std::string &path, BuildSettings &out, std::vector<std::string> &errors);

} // namespace resgen
