// Writing a generated file the way a build wants it, shared by qzcc,
// qzresgen and qzcat's review pages: through a temporary in the output's own folder renamed into
// place, so that a failed run never leaves a partial file; and only when
// the content changed, so that an unchanged output keeps its time stamp and
// the build (Ninja's restat) does not redo what depends on it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace output_file {

// Why `path` may not be written as an output: it is a directory, a device
// or a pipe, or the same file as one of `inputs`. Empty when it may.
std::string refusal(const std::string &path, const std::vector<std::string> &inputs);

// Writes `content` to `path` unless the file holds exactly that already.
// On failure `error` is "PATH: cannot write: <the system's reason>" and
// nothing at `path` has changed.
bool write_if_changed(const std::string &path, const std::string &content, std::string &error);

// The same for content made piece by piece: `produce(sink)` hands each piece
// to `sink` in order, the same pieces each time it is called (once to
// compare with the file, once more to write it), so that a large output is
// never held whole.
using Sink = std::function<void(std::string_view)>;
bool write_if_changed(const std::string &path, const std::function<void(const Sink &)> &produce, std::string &error);

// Rewrites a user's file in place, as careful editors save it: through a
// temporary beside it, flushed to the disk and renamed over it, which takes
// the file's mode, owner and group first. Refuses, saying why, a file whose
// owner and group cannot be kept, one that is not writable, and one with
// other names (hard links), which the rename would leave with the old text.
// Nothing is written when the file holds `content` already. On failure
// `error` is "PATH: why" and the file is as it was.
bool rewrite_in_place(const std::string &path, const std::string &content, std::string &error);

// Removes `path` only when it is a file that begins with `marker`, the
// first line the tool writes into its outputs: never a file it did not write.
void remove_if_written_by_us(const std::string &path, std::string_view marker);

} // namespace output_file
