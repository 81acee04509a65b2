// Reading a whole input file that a user named, within a bound: the one
// reader of catalog sources, module files and build settings. Only regular
// files are read: a pipe would block the open and a device never end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace common {

struct FileReadError {
    bool too_large = false; // larger than the bound; nothing was kept
    bool open_failed = false; // the system refused to open it (reason says why)
    std::string reason;     // why, without the path: "not a regular file", the system's reason, ...
};

// The file's bytes, or nothing with `error` saying why.
std::optional<std::string> read_bounded_file(const std::string &path, std::size_t limit, FileReadError &error);

} // namespace common
