// qzcc and qzcat under a memory limit: a run that cannot get the memory a
// large catalog needs ends with a message and status 1, never by a signal,
// and writes nothing. (Not under the sanitizers, whose shadow memory no
// address-space limit leaves room for.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "built_modules.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

// `command` with its address space limited to `kib` KiB.
testing_host::CommandResult run_limited(const std::string &command, int kib) {
    return testing_host::run_command("sh -c " +
                                     testing_host::shell_quoted("ulimit -v " + std::to_string(kib) + "; exec " + command));
}

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef QZLEX_TEST_SANITIZED
        GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
        dir = fs::temp_directory_path() / ("qzcc-allocation-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The French catalog and 20 MB of entries outside the master.
        std::ifstream in(built_modules::catalog_dir() + "/fr.po", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        for (int key = 1000; text.tellp() < 20'000'000; ++key)
            text << "\nmsgctxt \"1090:" << key << "\"\nmsgid \"a\"\nmsgstr \"b \\x41\"\n";
        po = (dir / "fr.po").string();
        std::ofstream(po, std::ios::binary) << text.str();
        output = (dir / "tables.cpp").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string po, output;
};

TEST_F(AllocationFailure, EndsWithAMessageAndStatusOneAtEveryLimit) {
    const std::string catalogs = built_modules::catalog_dir();
    using testing_host::shell_quoted;
    const std::string build = shell_quoted(QZLEX_TEST_QZCC) + " build --master " + shell_quoted(catalogs + "/messages.pot") +
                              " --editions " + shell_quoted(catalogs + "/editions.txt") + " --locale fr --po " +
                              shell_quoted(po) + " --output " + shell_quoted(output);
    const std::string check = shell_quoted(QZLEX_TEST_QZCAT) + " check " + shell_quoted(po);
    int out_of_memory = 0;
    for (const int kib : {20'000, 40'000, 60'000, 400'000}) {
        for (const auto &[command, name] : {std::pair{build, "qzcc"}, std::pair{check, "qzcat"}}) {
            SCOPED_TRACE(std::string(name) + " under " + std::to_string(kib) + " KiB");
            const testing_host::CommandResult r = run_limited(command, kib);
            // -1 is a signal: run_command gives the status of a process that exited.
            ASSERT_EQ(r.status, 1) << r.err.substr(0, 2000);
            const bool failed_for_memory = r.err.find(std::string(name) + ": out of memory") != std::string::npos;
            out_of_memory += failed_for_memory;
            EXPECT_TRUE(failed_for_memory || r.err.find(" errors") != std::string::npos) << r.err.substr(0, 2000);
            EXPECT_FALSE(fs::exists(output));
        }
    }
    EXPECT_GT(out_of_memory, 0) << "no limit was low enough to fail an allocation";
}

} // namespace
