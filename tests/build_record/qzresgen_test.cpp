// qzresgen on its own: how it renders the build time, what it refuses, and
// that a refused run leaves the earlier outputs as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include "run_command.h"
#include "binfmt/version_block.h"

namespace {

namespace fs = std::filesystem;

// Each test works in one scratch folder. SetUp fills in settings.txt, record turns it into
// record.cpp and time.txt, and resource reads settings.txt and time.txt to make block and
// section.cpp. A resource run therefore needs an earlier record run, or a time.txt the test wrote
// by hand.
class Qzresgen : public ::testing::Test {
protected:
    // The process id keeps two test programs running at once apart. Tests of one process get the
    // same path, so SetUp must empty it before use, or a leftover output would break the checks
    // that a refused run wrote nothing.
    fs::path dir = fs::temp_directory_path() / ("qzresgen-test-" + std::to_string(::getpid()));

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The product name here has 37 characters, and the tests that expect a resource to be made
        // rely on its fitting. The slot test replaces this line with one of 40.
        write_settings("product_name=qzlex731 message catalogs (Linux x64)");
    }
    void TearDown() override { fs::remove_all(dir); }

    void write_settings(const std::string &product_line) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any command reads it. A second call replaces the whole file, with the
        // other settings unchanged, so product_line is the one thing that varies.
        std::ofstream(dir / "settings.txt")
            << "release_id=1.00.00M0P12182026\nsource_branch=cat/a:rel/b\nlabel_1=catalog\n"
               "token_1=QZ731CAT\nlabel_2=local\ntoken_2=qzlex731/catalog-mod\n"
               "token_3=qzlex731 message catalogs v1.00.00\nplatform_code=linx6\n"
               "release_number=1000\nsub_release_number=7\ncompany_name=The qzlex731 project\n"
               << product_line << "\nlegal_notice=Copyright (C) 2026 the qzlex731 project\n";
    }
    std::string file(const std::string &name) const { return (dir / name).string(); }
    // A file of the test folder as one shell word.
    std::string arg(const std::string &name) const { return testing_host::shell_quoted(file(name)); }
    static std::string qzresgen() { return testing_host::shell_quoted(QZLEX_TEST_QZRESGEN); }
    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // env goes in front of the command as shell assignments and is not quoted here, so a caller
    // quotes any value that needs it. An empty env adds just a leading blank.
    testing_host::CommandResult record(const std::string &env) {
        return testing_host::run_command(env + " " + qzresgen() + " record --settings " +
                                         arg("settings.txt") + " --source " + arg("record.cpp") +
                                         " --time " + arg("time.txt"));
    }
    // The module name serves twice, as --module and, with .so added, as --file-name. It goes into
    // the command unquoted, so it must be a plain shell word.
    testing_host::CommandResult resource(const std::string &env, const std::string &module) {
        return testing_host::run_command(
            env + " " + qzresgen() + " resource --settings " + arg("settings.txt") +
            " --time " + arg("time.txt") + " --module " + module + " --file-name " + module +
            ".so --output " + arg("block") + " --section-source " + arg("section.cpp"));
    }
};

TEST_F(Qzresgen, RendersTheBuildTimeAsTheDateUtilityDoesInTheLocalZone) {
    // In a TZ rule the sign counts westward, so XYZ-5:30 lies ahead of UTC and epoch 0 reads
    // 05:30. For 1700000000, 22:13:20 UTC becomes 17:13:20 under EST, while the July row is four
    // hours behind under EDT. Each text has 28 characters, which with the closing NUL gives the 29
    // of build_time_text.
    const struct {
        const char *tz;
        const char *epoch;
        const char *text;
    } cases[] = {
        {"UTC", "0", "Thu Jan  1 00:00:00 UTC 1970"},
        {"UTC", "1700000000", "Tue Nov 14 22:13:20 UTC 2023"},
        {"XYZ-5:30", "0", "Thu Jan  1 05:30:00 XYZ 1970"},
        {"EST5EDT,M3.2.0,M11.1.0", "1700000000", "Tue Nov 14 17:13:20 EST 2023"},
        {"EST5EDT,M3.2.0,M11.1.0", "1689000000", "Mon Jul 10 10:40:00 EDT 2023"},
    };
    for (const auto &c : cases) {
        // The German locale is set on purpose: the expected day and month names are English, so
        // the text must not follow the user's language.
        const auto r = record("LC_ALL=de_DE.UTF-8 TZ=" + testing_host::shell_quoted(c.tz) + " SOURCE_DATE_EPOCH=" + c.epoch);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(read(file("record.cpp")).find(std::string("build_time_text[29] = \"") + c.text + "\";"),
                  std::string::npos)
            << c.tz << " " << c.epoch << "\n" << read(file("record.cpp"));
        EXPECT_EQ(read(file("time.txt")), std::string(c.epoch) + "\n");
    }
}

TEST_F(Qzresgen, RefusesAMalformedSourceDateEpochAndKeepsTheOldRecord) {
    ASSERT_EQ(record("SOURCE_DATE_EPOCH=1700000000").status, 0);
    const std::string before = read(file("record.cpp"));
    // The rows are no digits at all, a sign of either kind, a letter after digits, and 4294967296,
    // which is 2 to the power 32 and so one more than 32 unsigned bits hold.
    for (const char *bad : {"abc", "-5", "12x", "+12", "4294967296"}) {
        const auto r = record("SOURCE_DATE_EPOCH=" + testing_host::shell_quoted(bad));
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_NE(r.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << r.err;
        EXPECT_EQ(read(file("record.cpp")), before) << bad;
        EXPECT_EQ(read(file("time.txt")), "1700000000\n") << bad;
    }
}

// An input that is a folder, a pipe nobody writes to or an endless device
// is refused with why, and never blocks the build.
TEST_F(Qzresgen, RefusesAnInputThatIsNotAFile) {
    ASSERT_EQ(record("SOURCE_DATE_EPOCH=1700000000").status, 0);
    fs::create_directories(dir / "folder");
    ASSERT_EQ(mkfifo(file("pipe").c_str(), 0600), 0);
    // The device is reached through a symbolic link, so the file type that counts is that of the
    // link's target, while the message still names the link's own path.
    fs::create_symlink("/dev/zero", dir / "device");
    const struct {
        const char *input, *reason;
    } cases[] = {{"folder", "is a directory"}, {"pipe", "not a regular file"}, {"device", "not a regular file"}};
    // Each input is tried in two places: as the settings of record, then as the time file of
    // resource, where the settings are good so that the time file alone can cause the refusal.
    for (const auto &c : cases) {
        const std::string settings = "--settings " + arg(c.input);
        auto r = testing_host::run_command(qzresgen() + " record " + settings + " --source " +
                                           arg("r.cpp") + " --time " + arg("t.txt"));
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_NE(r.err.find(file(c.input) + ": cannot read the build settings: " + c.reason), std::string::npos)
            << r.err;
        r = testing_host::run_command(qzresgen() + " resource --settings " + arg("settings.txt") +
                                      " --time " + arg(c.input) + " --module qzlex731en --file-name x.so" +
                                      " --output " + arg("b") + " --section-source " + arg("s.cpp"));
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_NE(r.err.find(file(c.input) + ": no build time"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(file("b"))) << c.input;
    }
}

TEST_F(Qzresgen, RefusesAValueLongerThanItsSlotAndWritesNothing) {
    ASSERT_EQ(record("SOURCE_DATE_EPOCH=1700000000").status, 0);
    // Each row makes one value too long and keeps the other short, so the slot named in the error
    // is known: 40 characters of product name, or a module name of 26.
    const struct {
        std::string product_line, module, named;
    } cases[] = {
        {"product_name=" + std::string(40, 'p'), "qzlex731en", "FileDescription"},
        {"product_name=short", "qzlex731en-with-a-long-nam", "InternalName"},
    };
    for (const auto &c : cases) {
        write_settings(c.product_line);
        const auto r = resource("SOURCE_DATE_EPOCH=1700000000", c.module);
        EXPECT_EQ(r.status, 1) << c.named;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        // The record run above writes neither of these two files and SetUp emptied the folder, so
        // their absence shows that the refused run created nothing.
        EXPECT_FALSE(fs::exists(file("block"))) << c.named;
        EXPECT_FALSE(fs::exists(file("section.cpp"))) << c.named;
    }
}

// A clock stepped back after the record was stamped still gives a resource
// time no older than the build.
TEST_F(Qzresgen, ResourceTimeIsNeverOlderThanTheBuildTime) {
    // 4000000000 falls in the year 2096, so the current clock stands before the recorded time. It
    // also needs the 32nd bit, which shows that the time is kept unsigned. No SOURCE_DATE_EPOCH is
    // passed below, as that would replace the clock.
    std::ofstream(file("time.txt")) << "4000000000\n";
    const auto r = resource("", "qzlex731en");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string b = read(file("block"));
    const std::vector<unsigned char> bytes(b.begin(), b.end());
    binfmt::VersionBlockReader reader(bytes);
    const binfmt::VersionNode root = reader.read();
    EXPECT_TRUE(reader.problems().empty());
    EXPECT_EQ(root.dword(3), 4000000000u);
}

TEST_F(Qzresgen, WritesTheSubReleaseWithTwoDigits) {
    // 65537 is 1 times 65536 plus 1, so its upper and lower 16 bits are both 1. They are the last
    // two parts of the expected 1000.07.1.1. The binary field holds the plain number 7, and only
    // the texts pad it to 07.
    ASSERT_EQ(record("SOURCE_DATE_EPOCH=65537").status, 0);
    ASSERT_EQ(resource("SOURCE_DATE_EPOCH=65537", "qzlex731en").status, 0);
    const std::string b = read(file("block"));
    const std::vector<unsigned char> bytes(b.begin(), b.end());
    binfmt::VersionBlockReader reader(bytes);
    const binfmt::VersionNode root = reader.read();
    ASSERT_TRUE(reader.problems().empty());
    EXPECT_EQ(root.dword(2), 1000u << 16 | 7u);
    const binfmt::VersionNode &table = root.children.at(0).children.at(0);
    EXPECT_EQ(table.child("FileVersion")->text(), "1000.07.1.1");
    EXPECT_EQ(table.child("ProductVersion")->text(), "1000.07");
}

// An output that names an input, the other output or a folder is refused
// before anything is written, and every input is left as it was.
TEST_F(Qzresgen, RefusesAnOutputThatIsAnInputOrTheOtherOutput) {
    ASSERT_EQ(record("SOURCE_DATE_EPOCH=1700000000").status, 0);
    const std::string settings = read(file("settings.txt")), time = read(file("time.txt"));
    fs::create_directories(dir / "folder");
    const auto run = [&](const std::string &arguments) {
        return testing_host::run_command("SOURCE_DATE_EPOCH=1700000000 " + qzresgen() + " " + arguments);
    };
    const std::string in = " --settings " + arg("settings.txt");
    const std::string resource_in = in + " --time " + arg("time.txt") + " --module qzlex731en --file-name qzlex731en.so";
    // Each row has one fault in its outputs. "./settings.txt" spells an input's path differently,
    // so comparing the path texts would not catch it.
    const struct {
        std::string arguments, named;
    } cases[] = {
        {"record" + in + " --source " + arg("settings.txt") + " --time " + arg("t2"), "--source"},
        {"record" + in + " --source " + arg("r2.cpp") + " --time " + arg("./settings.txt"), "--time"},
        {"record" + in + " --source " + arg("same") + " --time " + arg("same"), "the same file"},
        {"record" + in + " --source " + arg("folder") + " --time " + arg("t2"), "directory"},
        {"resource" + resource_in + " --output " + arg("time.txt") + " --section-source " + arg("s.cpp"),
         "--output"},
        {"resource" + resource_in + " --output " + arg("b") + " --section-source " + arg("settings.txt"),
         "--section-source"},
        {"resource" + resource_in + " --output " + arg("b") + " --section-source " + arg("b"),
         "the same file"},
    };
    for (const auto &c : cases) {
        const auto r = run(c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(read(file("settings.txt")), settings) << c.arguments;
        EXPECT_EQ(read(file("time.txt")), time) << c.arguments;
        // These are the outputs that the rows name besides the inputs and the folder. The
        // faultless one of a pair must be absent too, since a run that wrote it before refusing
        // the other would leave half a result.
        for (const char *written : {"t2", "r2.cpp", "same", "s.cpp", "b"})
            EXPECT_FALSE(fs::exists(file(written))) << c.arguments << ": " << written;
    }
}

} // namespace
