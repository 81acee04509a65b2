#include "output_file/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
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

// Gives the temporary `fd` the owner, group and mode of `old`: the owner
// first, since a change of owner clears the set-user-ID and set-group-ID
// bits. Then its bytes go to the disk. Empty when done, else why not.
std::string keep_metadata(int fd, const struct stat &old, int &reason) {
#ifndef _WIN32
    struct stat now{};
    if (::fstat(fd, &now) != 0) return std::string("cannot write: ") + std::strerror(errno);
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return "cannot keep its owner and group (" + std::to_string(old.st_uid) + ":" + std::to_string(old.st_gid) +
               ") on the rewritten file: " + std::strerror(errno);
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return std::string("cannot keep its mode on the rewritten file: ") + std::strerror(errno);
    if (::fsync(fd) != 0) {
        reason = errno;
        return std::string("cannot write: ") + std::strerror(reason);
    }
#else
    (void)fd, (void)old, (void)reason;
#endif
    return {};
}

// The rename itself reaches the disk with the folder's entry.
void sync_folder(const fs::path &folder) {
#ifndef _WIN32
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)folder;
#endif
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

namespace {

// Writes `produce`'s content through a temporary beside `path` renamed over
// it. With `old`, the file it replaces: the temporary takes its owner, group
// and mode before it is renamed (or nothing is written), and reaches the
// disk first, so that a crash leaves the old file or the new one.
bool replace(const std::string &path, const std::function<void(const Sink &)> &produce, std::string &error,
             const struct stat *old) {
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
        // A user's file is readable by no one else until it has its own mode.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, old != nullptr ? 0600 : 0666);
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
    std::string kept_error;
    if (written && old != nullptr) kept_error = keep_metadata(fd, *old, reason);
    const bool closed = ::close(fd) == 0;
    if (written && kept_error.empty() && !closed) reason = errno;
    if (!written || !kept_error.empty() || !closed) {
        std::remove(temporary.c_str());
        error = path + ": " + (kept_error.empty() ? "cannot write: " + std::string(std::strerror(reason)) : kept_error);
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        std::remove(temporary.c_str());
        error = path + ": cannot write: " + ec.message();
        return false;
    }
    if (old != nullptr) sync_folder(folder);
    return true;
}

} // namespace

bool write_if_changed(const std::string &path, const std::function<void(const Sink &)> &produce, std::string &error) {
    if (holds(path, produce)) return true;
    return replace(path, produce, error, nullptr);
}

bool rewrite_in_place(const std::string &path, const std::string &content, std::string &error) {
    const auto produce = [&](const Sink &sink) { sink(content); };
    struct stat old{};
    if (::stat(path.c_str(), &old) != 0) {
        error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(old.st_mode)) {
        error = path + ": is not a regular file";
        return false;
    }
    if (holds(path, produce)) return true;
#ifndef _WIN32
    // A rename gives the name a new file: every other name of the old one
    // would keep the old text. Writing into the shared file instead would
    // not be atomic: a failed write would cut it short under every name.
    if (old.st_nlink > 1) {
        error = path + ": has " + std::to_string(old.st_nlink) +
                " names (hard links), which a rewrite would part, the others keeping the old text; write a new "
                "file and copy it over this one, or remove the other names";
        return false;
    }
#endif
    // A file its owner made read-only is not replaced behind their back.
    if (::access(path.c_str(), W_OK) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(old.st_mode & 07777));
        error = path + ": is not writable (" + std::strerror(errno) + ", mode " + mode +
                "); make it writable to rewrite it, or write a new file";
        return false;
    }
    return replace(path, produce, error, &old);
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
