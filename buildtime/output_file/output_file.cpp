/*
 * Writes generated output so that a file whose content is unchanged stays untouched and a changed
 * one is replaced in a single step. The write compares the old bytes first, then fills a temporary
 * file beside the target and renames it into place. Checking the path is a separate step which the
 * write doesn't repeat, so callers ask for a refusal first; an empty text means no objection.
 */
#include "output_file/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace output_file {
namespace fs = std::filesystem;

namespace {

bool holds(const std::string &path, const std::string &content) {
    std::ifstream old(path, std::ios::binary);
    if (!old) return false;
    std::string current;
    char buffer[65536];
    // The last block usually falls short, which fails the read but leaves a count: 70000 bytes
    // arrive as 65536, then 4464.
    while (old.read(buffer, sizeof buffer) || old.gcount() > 0) {
        current.append(buffer, static_cast<std::size_t>(old.gcount()));
        if (current.size() > content.size()) return false;
    }
    // A read error counts as a difference, so the file gets written anew.
    return !old.bad() && current == content;
}

bool write_all(int fd, const std::string &content) {
    std::size_t done = 0;
    while (done < content.size()) {
        // One call may take fewer bytes than asked, so the loop resumes after those taken. The 1
        // MiB cap keeps the size within unsigned.
        const auto n = ::write(fd, content.data() + done, static_cast<unsigned>(std::min<std::size_t>(content.size() - done, 1 << 20)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string refusal(const std::string &path, const std::vector<std::string> &inputs) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) return "is a directory; name the file to write";
    // A rename would replace a device or a pipe with a plain file.
    if (fs::exists(status) && !fs::is_regular_file(status))
        return "is not a regular file (a device or a pipe); name the file to write";
    for (const std::string &input : inputs) {
        if (input.empty()) continue;
        std::error_code eq;
        // Equal spelling matches even when the file doesn't exist yet; equivalent also catches
        // links and other spellings of an existing file.
        if (path == input || fs::equivalent(path, input, eq))
            return "is also an input of this run; it would be overwritten";
    }
    return {};
}

bool write_if_changed(const std::string &path, const std::string &content, std::string &error) {
    if (holds(path, content)) return true;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // A name of our own beside the output (same file system, so the rename
    // is atomic), created exclusively so that no other file is ever reused.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = (folder / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                               std::to_string(attempt)))
                        .string();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
        // Only a name already taken is worth another attempt; other errors would recur.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    const bool written = write_all(fd, content);
    // Saved before close and remove, which can overwrite errno.
    int reason = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) reason = errno;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        error = path + ": cannot write: " + std::strerror(reason);
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        std::remove(temporary.c_str());
        error = path + ": cannot write: " + ec.message();
        return false;
    }
    return true;
}

// A symbolic link is left alone, as is a file shorter than the marker, because the read then
// fails.
void remove_if_written_by_us(const std::string &path, std::string_view marker) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return;
    std::ifstream in(path, std::ios::binary);
    std::string start(marker.size(), '\0');
    if (!in.read(start.data(), static_cast<std::streamsize>(start.size())) || start != marker) return;
    in.close();
    fs::remove(path, ec);
}

} // namespace output_file
