// `qzcc comments --output MASTER` as a maintainer runs it on the English
// master: it changes the #. comments that are not the derived ones and not
// one other byte, line ends, indentation and comments in their order
// included; gettext reads the rewritten master as it read the old one; the
// file keeps its mode, owner and group, a hard link is refused, and runs
// side by side all succeed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "built_modules.h"
#include "gettext_reading.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;
using testing_host::shell_quoted;

std::string read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const std::string &path, const std::string &content) { std::ofstream(path, std::ios::binary) << content; }

std::string project_master() { return read(built_modules::catalog_dir() + "/messages.pot"); }
std::string editions() { return built_modules::catalog_dir() + "/editions.txt"; }

std::string replaced(std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("not found: " + from);
    return text.replace(at, from.size(), to);
}

// Key 4's entry as the project's master holds it.
const std::string key4 = "#. Takes 1 argument: %s.\nmsgctxt \"1090:4\"\nmsgid \"CLI disconnect failed: %s\"\nmsgstr \"\"\n";
const std::string key4_keywords = "msgctxt \"1090:4\"\nmsgid \"CLI disconnect failed: %s\"\nmsgstr \"\"\n";
// The comments of key 4 with a second argument ("%s (%s)").
std::string derived4(const std::string &indent = "", const std::string &end = "\n") {
    return indent + "#. Takes 2 arguments: %s %s." + end + indent +
           "#. Translated, it numbers its arguments in English order:" + end + indent +
           "#. CLI disconnect failed: %#1s (%#2s)" + end;
}

// Every LF of `text` as `end`.
std::string ended(const std::string &text, const std::string &end) {
    std::string out;
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
}

// The lines of `text` ending in lone CRs, but for the last, which ends in `last`.
std::string lone_crs(const std::string &text, const std::string &last = "\n") {
    return ended(text.substr(0, text.size() - 1), "\r") + last;
}

std::string without_the_last_byte(std::string text) {
    text.pop_back();
    return text;
}

struct RewriteCase {
    std::string name;
    std::function<std::string(const std::string &)> master;   // made from the project's
    std::function<std::string(const std::string &)> expected; // the same, rewritten
    bool right_before;                                        // the check passes on the master as it is
};

void PrintTo(const RewriteCase &c, std::ostream *out) { *out << c.name; }

// Key 4's entry in the master made `from`, and in what is expected `then`;
// `file_end` is every other line end of the file.
RewriteCase key4_as(std::string name, std::string from, std::string then, bool right_before = false,
                    std::string file_end = "\n") {
    const auto with = [file_end](const std::string &entry) {
        return [=](const std::string &m) { return replaced(ended(replaced(m, key4, "@\n"), file_end), "@" + file_end, entry); };
    };
    return {std::move(name), with(from), with(then), right_before};
}

std::vector<RewriteCase> rewrite_cases() {
    const std::string stale_keywords = "msgctxt \"1090:4\"\nmsgid \"CLI disconnect failed: %s (%s)\"\nmsgstr \"\"\n";
    const std::string stale = "#. Takes 1 argument: %s.\n" + stale_keywords;
    const std::string right = derived4() + stale_keywords;
    return {
        key4_as("stale_comments", stale, right),
        key4_as("right_comments", key4, key4, true),
        key4_as("right_comments_of_two_arguments", right, right, true),
        // Indented #. lines are extracted comments to gettext and to the
        // reader: right ones stay as they stand, stale ones are replaced,
        // indented as they were, never written twice.
        key4_as("indented_comments_right", "   " + key4, "   " + key4, true),
        key4_as("tab_indented_comments_right", "\t" + derived4("\t") + stale_keywords, "\t" + derived4("\t") + stale_keywords, true),
        key4_as("indented_comments_stale", "  " + stale, derived4("  ") + stale_keywords),
        key4_as("comments_without_a_blank_after_the_mark", "#.Takes 1 argument: %s.\n" + stale_keywords, right),
        // A lone CR ends a keyword line for gettext as for the reader, never
        // a comment: the lines the rewrite adds end as the entry's comments
        // do, or as the file's, never in a lone CR.
        key4_as("lone_crs_ending_keyword_lines_right", "#. Takes 1 argument: %s.\n" + lone_crs(key4_keywords),
                "#. Takes 1 argument: %s.\n" + lone_crs(key4_keywords), true),
        key4_as("lone_crs_ending_keyword_lines_stale", "#. Takes 1 argument: %s.\n" + lone_crs(stale_keywords),
                derived4() + lone_crs(stale_keywords)),
        key4_as("lone_crs_and_no_comments", lone_crs(stale_keywords), derived4() + lone_crs(stale_keywords)),
        key4_as("lone_crs_and_a_lone_cr_blank_line_above", "\r" + lone_crs(stale_keywords),
                "\r" + derived4() + lone_crs(stale_keywords)),
        key4_as("crlf_file_stale", ended(stale, "\r\n"), ended(right, "\r\n"), false, "\r\n"),
        key4_as("crlf_file_with_lone_crs_and_no_comments", lone_crs(stale_keywords, "\r\n"),
                derived4("", "\r\n") + lone_crs(stale_keywords, "\r\n"), false, "\r\n"),
        key4_as("crlf_comments_in_an_lf_file", "#. Takes 1 argument: %s.\r\n" + stale_keywords,
                derived4("", "\r\n") + stale_keywords),
        // The derived comments go where gettext puts extracted comments:
        // after the translator's, before references, flags and previous texts.
        key4_as("translator_comment_reference_and_flag", "# note\n#: src/cli.c:4\n#, c-format\n" + stale_keywords,
                "# note\n" + derived4() + "#: src/cli.c:4\n#, c-format\n" + stale_keywords),
        key4_as("bang_flag_line", "#! no-wrap\n" + stale_keywords, derived4() + "#! no-wrap\n" + stale_keywords),
        key4_as("previous_msgid", "#| msgid \"CLI disconnect failed\"\n" + stale_keywords,
                derived4() + "#| msgid \"CLI disconnect failed\"\n" + stale_keywords),
        key4_as("extracted_comments_among_others", "# note\n#. Takes 1 argument: %s.\n# more\n#. Takes 1 argument: %s.\n" + stale_keywords,
                "# note\n" + derived4() + "# more\n" + stale_keywords),
        {"no_line_end_at_the_end", [=](const std::string &m) { return without_the_last_byte(replaced(m, key4, stale)); },
         [=](const std::string &m) { return without_the_last_byte(replaced(m, key4, right)); }, false},
    };
}

// A folder of the test's own, with the master to rewrite in it.
class ScratchMaster : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = fs::temp_directory_path() / ("qzcc-rewrite-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        master = (dir / "messages.pot").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string command(const std::string &output = "") const {
        return shell_quoted(QZLEX_TEST_QZCC) + " comments --master " + shell_quoted(master) + " --editions " +
               shell_quoted(editions()) + (output.empty() ? "" : " --output " + shell_quoted(output));
    }
    testing_host::CommandResult comments(const std::string &output = "") const {
        return testing_host::run_command(command(output));
    }
    // The names in the folder other than `kept`: a temporary left behind.
    std::vector<std::string> others(const std::set<std::string> &kept) const {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(dir))
            if (!kept.count(e.path().filename().string())) out.push_back(e.path().filename().string());
        return out;
    }

    fs::path dir;
    std::string master;
};

// The project's master with key 4's text given a second argument, and the
// same rewritten.
std::string stale_master() {
    return replaced(project_master(), key4, "#. Takes 1 argument: %s.\nmsgctxt \"1090:4\"\nmsgid \"CLI disconnect failed: %s (%s)\"\nmsgstr \"\"\n");
}
std::string rewritten_master() {
    return replaced(project_master(), key4, derived4() + "msgctxt \"1090:4\"\nmsgid \"CLI disconnect failed: %s (%s)\"\nmsgstr \"\"\n");
}

class MasterRewrite : public ScratchMaster, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(MasterRewrite, ChangesOnlyTheCommentsAndReadsAsBefore) {
    const RewriteCase &c = GetParam();
    std::string before, expected;
    ASSERT_NO_THROW(before = c.master(project_master()));
    ASSERT_NO_THROW(expected = c.expected(project_master()));
    write(master, before);
    const gettext_reading::Reading read_before = gettext_reading::read(master, (dir / "kept.pot").string(), true);
    ASSERT_FALSE(read_before.refused) << read_before.errors;

    const testing_host::CommandResult checked = comments();
    EXPECT_EQ(checked.status, c.right_before ? 0 : 1) << checked.err;
    const testing_host::CommandResult written = comments(master);
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string after = read(master);
    EXPECT_TRUE(after == expected) << "written:\n" << after.substr(0, 1500) << "\nexpected:\n" << expected.substr(0, 1500);

    // gettext reads every entry as it did, and the check now passes.
    const gettext_reading::Reading read_after = gettext_reading::read(master, (dir / "kept.pot").string(), true);
    ASSERT_FALSE(read_after.refused) << read_after.errors;
    EXPECT_EQ(read_after.entries.size(), read_before.entries.size());
    for (const auto &[context, entry] : read_before.entries) {
        const auto found = read_after.entries.find(context);
        ASSERT_NE(found, read_after.entries.end()) << "gettext lost the entry of " << context;
        EXPECT_EQ(found->second.msgid, entry.msgid) << context;
        EXPECT_EQ(found->second.msgstr, entry.msgstr) << context;
    }
    EXPECT_EQ(comments().status, 0) << comments().err;
    // And a second run has nothing to change.
    EXPECT_EQ(comments(master).status, 0);
    EXPECT_TRUE(read(master) == after);
}

INSTANTIATE_TEST_SUITE_P(Cases, MasterRewrite, ::testing::ValuesIn(rewrite_cases()),
                         [](const auto &param_info) { return param_info.param.name; });

// The rewritten master is a new file renamed over the old one, which has
// the old one's mode, owner and group; one that cannot have them, or is
// not writable, is left as it was, and the run says why.
TEST_F(ScratchMaster, TheRewrittenMasterKeepsItsModeOwnerAndGroup) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char *name;
        mode_t mode;
        bool other_owner; // owned by another user and group (root only)
    } cases[] = {
        {"private", 0600, false}, {"group readable", 0640, false}, {"read-only", 0444, false},
        {"set-group-ID", 02664, false}, {"another owner", 0640, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.other_owner && !root) continue; // only root makes a file of another's
        fs::remove(master);
        write(master, stale_master());
        ASSERT_EQ(::chmod(master.c_str(), c.mode), 0);
        if (c.other_owner) {
            ASSERT_EQ(::chown(master.c_str(), 4321, 4322), 0);
        }
        struct stat before{};
        ASSERT_EQ(::stat(master.c_str(), &before), 0);
        const testing_host::CommandResult r = comments(master);
        struct stat after{};
        ASSERT_EQ(::stat(master.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(others({"messages.pot"}), std::vector<std::string>{}) << "a temporary was left behind";
        if (c.mode == 0444 && !root) {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("is not writable (Permission denied, mode 0444); make it writable"), std::string::npos) << r.err;
            EXPECT_TRUE(read(master) == stale_master());
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read(master) == rewritten_master());
        EXPECT_NE(after.st_ino, before.st_ino) << "written into the old file, not renamed over it";
    }
}

// A hard link is refused: a rename would leave the other name with the old
// text, a write into the shared file would not be atomic. A symbolic link
// is followed: the file it names is rewritten and the link stays.
TEST_F(ScratchMaster, AHardLinkIsRefusedAndASymbolicLinkFollowed) {
    write(master, stale_master());
    const std::string other = (dir / "other.pot").string();
    fs::create_hard_link(master, other);
    const testing_host::CommandResult linked = comments(master);
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.err.find("messages.pot: error: has 2 names (hard links), which a rewrite would part"),
              std::string::npos) << linked.err;
    EXPECT_NE(linked.err.find("nothing written"), std::string::npos) << linked.err;
    EXPECT_TRUE(read(master) == stale_master());
    EXPECT_EQ(fs::hard_link_count(master), 2u);
    EXPECT_EQ(others({"messages.pot", "other.pot"}), std::vector<std::string>{});
    // Written to a new file instead and copied over, as the message says,
    // both names hold the new text.
    const std::string fresh = (dir / "new.pot").string();
    ASSERT_EQ(comments(fresh).status, 0);
    fs::copy_file(fresh, master, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(read(other) == rewritten_master());
    fs::remove(other);
    fs::remove(fresh);

    const std::string link = (dir / "link.pot").string();
    fs::create_symlink("messages.pot", link);
    ASSERT_EQ(::chmod(master.c_str(), 0600), 0);
    const testing_host::CommandResult through = testing_host::run_command(
        shell_quoted(QZLEX_TEST_QZCC) + " comments --master " + shell_quoted(link) + " --editions " +
        shell_quoted(editions()) + " --output " + shell_quoted(link));
    EXPECT_EQ(through.status, 0) << through.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(read(master) == rewritten_master());
    EXPECT_EQ(fs::status(master).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Runs side by side on one master all succeed: none takes the master,
// renamed over by another, for a file that is not the master.
TEST_F(ScratchMaster, RunsSideBySideAllSucceed) {
    // The output named as the master is, and by another spelling of it.
    std::string script;
    for (int i = 1; i <= 6; ++i)
        script += "(" + command(i % 2 ? master : (dir / "." / "messages.pot").string()) + " >/dev/null 2>" +
                  shell_quoted((dir / ("err" + std::to_string(i))).string()) + "; echo $? >" +
                  shell_quoted((dir / ("status" + std::to_string(i))).string()) + ") & ";
    script += "wait";
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        write(master, stale_master());
        ASSERT_EQ(testing_host::run_command(script).status, 0);
        for (int i = 1; i <= 6; ++i) {
            const std::string n = std::to_string(i);
            EXPECT_EQ(read((dir / ("status" + n)).string()), "0\n") << read((dir / ("err" + n)).string());
            EXPECT_EQ(read((dir / ("err" + n)).string()), "");
        }
        EXPECT_TRUE(read(master) == rewritten_master());
        if (::testing::Test::HasFailure()) break;
    }
}

// The check's closing hint shows the paths as the located lines do: a
// control byte in a folder's name is escaped, never sent to the terminal.
TEST_F(ScratchMaster, TheCheckHintShowsPathsEscaped) {
    const fs::path folder = dir / "x\x1b[2Jy";
    fs::create_directories(folder);
    master = (folder / "messages.pot").string();
    write(master, stale_master());
    const testing_host::CommandResult r = comments();
    EXPECT_EQ(r.status, 1);
    const std::string shown = (dir / "x\\x1B[2Jy" / "messages.pot").string();
    EXPECT_NE(r.err.find(shown + ":"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("write them with: qzcc comments --master " + shown + " --editions "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" --output " + shown + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a raw escape byte reached the terminal";
}

} // namespace
