/*
 * Reads a regular file whole into one string, or refuses it once it passes the limit. The type
 * check comes before the open, and the bytes actually read, not the reported size, decide whether
 * the file is too large. The caller gets the full content or a filled-in error, never a partial
 * result.
 */
#include "common/bounded_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/native_path.h"

namespace common {

std::optional<std::string> read_bounded_file(const std::string &path, std::size_t limit, FileReadError &error) {
    error = {};
    std::error_code ec;
    const auto status = std::filesystem::status(native_path::from_utf8(path), ec);
    if (std::filesystem::is_directory(status)) {
        error.reason = "is a directory, not a file";
        return std::nullopt;
    }
    // A missing file is left to fopen, which names why.
    if (!ec && !std::filesystem::is_regular_file(status)) {
        error.reason = "not a regular file";
        return std::nullopt;
    }
    std::FILE *f = native_path::open_file(path, "rb");
    if (f == nullptr) {
        error.open_failed = true;
        error.reason = std::strerror(errno);
        return std::nullopt;
    }
    std::string content;
    // The size it has now, so that the whole file is one allocation.
    if (const auto size = std::filesystem::file_size(native_path::from_utf8(path), ec); !ec && size <= limit)
        content.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    errno = 0;
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) != 0;) {
        // The content never exceeds the limit, so this subtraction cannot wrap. With a limit of
        // 100000, 34464 bytes remain after a first read of 65536, and exactly that many more still
        // pass.
        if (n > limit - content.size()) {
            std::fclose(f);
            error.too_large = true;
            error.reason = "larger than " + std::to_string(limit >> 20) + " MiB";
            return std::nullopt;
        }
        content.append(buffer, n);
    }
    const bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may change errno.
    const int reason = errno;
    std::fclose(f);
    if (failed) {
        error.reason = std::strerror(reason);
        return std::nullopt;
    }
    return content;
}

} // namespace common
