// The one reader of user-named input files: what it reads, what it refuses
// and in which words, and the bound, at and just past it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "common/bounded_file.h"

namespace fs = std::filesystem;

namespace {

// Returns a path with nothing at it: leftovers of that name are removed and only the parent folder
// is made. The process id keeps test processes that run side by side apart.
fs::path scratch(const std::string &name) {
    const fs::path dir = fs::temp_directory_path() / ("qzlex-bounded-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path p = dir / name;
    fs::remove_all(p);
    return p;
}

// The stream is a temporary, so the file is flushed and closed before the path is returned.
fs::path file_of(const std::string &name, const std::string &bytes) {
    const fs::path p = scratch(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

} // namespace

TEST(BoundedFile, ReadsTheWholeFileUpToTheBoundAndNothingPastIt) {
    // The explicit length 5 keeps the NUL and what follows it. NUL and CR LF show that the bytes
    // come back unchanged.
    const std::string bytes = std::string("a\0b\r\n", 5) + std::string(70000, 'x'); // more than one chunk
    // The bound is inclusive: with 70005 bytes a limit of 70005 reads them all, and 70004 gives no
    // result instead of a shortened one.
    struct Case { std::size_t limit; bool read; } cases[] = {
        {bytes.size(), true}, {bytes.size() + 1, true}, {bytes.size() - 1, false}, {0, false}};
    const fs::path p = file_of("whole", bytes);
    for (const Case &c : cases) {
        common::FileReadError error;
        const auto got = common::read_bounded_file(p.string(), c.limit, error);
        EXPECT_EQ(got.has_value(), c.read) << c.limit;
        if (got) EXPECT_EQ(*got, bytes);
        else EXPECT_TRUE(error.too_large) << c.limit << ": " << error.reason;
    }
    common::FileReadError error;
    // An empty file under a limit of 0 is a success that holds an empty string, not a missing
    // result.
    EXPECT_EQ(common::read_bounded_file(file_of("empty", "").string(), 0, error), std::string());
}

TEST(BoundedFile, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
    const fs::path folder = scratch("folder");
    fs::create_directory(folder);
    const fs::path pipe = scratch("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path missing = scratch("missing");
    struct Case { fs::path path; const char *reason; } cases[] = {
        {folder, "is a directory, not a file"},
        {pipe, "not a regular file"}, // would block the open
        {"/dev/zero", "not a regular file"}, // would never end
        {missing, "No such file or directory"}};
    for (const Case &c : cases) {
        common::FileReadError error;
        EXPECT_FALSE(common::read_bounded_file(c.path.string(), 1 << 20, error)) << c.path;
        EXPECT_EQ(error.reason, c.reason) << c.path;
        // The refusal must come from the kind of file, not from its size, even for the endless
        // device.
        EXPECT_FALSE(error.too_large) << c.path;
        // Only the missing path counts as a failed open; the others exist and are turned down for
        // what they are.
        EXPECT_EQ(error.open_failed, c.path == missing) << c.path;
    }
}
