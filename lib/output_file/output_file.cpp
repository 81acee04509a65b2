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

// Whether the file holds exactly what `produce` makes; compared a block at
// a time, so that a large output is never read whole beside it.
bool holds(const std::string &path, const std::function<void(const Sink &)> &produce) {
    std::ifstream old(path, std::ios::binary);
    if (!old) return false;
    bool same = true;
    char buffer[65536];
    std::size_t have = 0, used = 0;
    produce([&](std::string_view piece) {
        while (same && !piece.empty()) {
            if (used == have) {
                old.read(buffer, sizeof buffer);
                have = static_cast<std::size_t>(old.gcount());
                used = 0;
                if (have == 0) {
                    same = false;
                    return;
                }
            }
            const std::size_t n = std::min(piece.size(), have - used);
            if (piece.compare(0, n, std::string_view(buffer + used, n)) != 0) same = false;
            piece.remove_prefix(n);
            used += n;
        }
    });
    if (!same || old.bad()) return false;
    if (used < have) return false;
    return !old.read(buffer, 1) && old.gcount() == 0 && !old.bad();
}

bool write_all(int fd, std::string_view content) {
    std::size_t done = 0;
    while (done < content.size()) {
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
        if (path == input || fs::equivalent(path, input, eq))
            return "is also an input of this run; it would be overwritten";
    }
    return {};
}

bool write_if_changed(const std::string &path, const std::string &content, std::string &error) {
    return write_if_changed(path, [&](const Sink &sink) { sink(content); }, error);
}

bool write_if_changed(const std::string &path, const std::function<void(const Sink &)> &produce, std::string &error) {
    if (holds(path, produce)) return true;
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
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    bool written = true;
    int reason = 0;
    std::string pending; // written a block at a time
    auto flush = [&] {
        if (written && !write_all(fd, pending)) {
            written = false;
            reason = errno;
        }
        pending.clear();
    };
    produce([&](std::string_view piece) {
        if (pending.size() + piece.size() < (1 << 16)) {
            pending.append(piece);
            return;
        }
        flush();
        if (written && !write_all(fd, piece)) {
            written = false;
            reason = errno;
        }
    });
    flush();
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
