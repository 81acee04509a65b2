// The catalog compiler as the build runs it: every malformed catalog fails
// with its located message, a non-zero exit and no output; good catalogs
// and the editions' exceptions pass. Plus the numbered-form rewriting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

#include "built_modules.h"
#include "reviewed_catalog.h"
#include "rules/diagnostics.h"
#include "notation/directives.h"
#include "rules/po_file.h"
#include "run_command.h"
#include "common/text_escape.h"

namespace {

namespace fs = std::filesystem;

// Output and errors together: the compiler reports on standard error.
struct RunResult {
    int status;
    // Standard error comes first and standard output after it, whatever order the program wrote
    // them in. Tests that compare the whole text depend on that order.
    std::string output;
};

// Joining the streams means that an exact comparison with expected output also shows that nothing
// went to standard error. Tests that must tell the streams apart call testing_host::run_command
// themselves.
RunResult run(const std::string &command) {
    const testing_host::CommandResult r = testing_host::run_command(command);
    return RunResult{r.status, r.err + r.out};
}

std::string fixture(const std::string &name) {
    return std::string(QZLEX_TEST_SOURCE_DIR) + "/fixtures/" + name;
}

// A file that cannot be opened gives an empty string and no failure of its own, so a test that
// needs the file to exist checks that separately. Binary mode keeps CR and LF bytes as they are,
// which the line-end cases need.
std::string read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The whole file is replaced, and the temporary stream closes it before the next statement, so a
// command started afterwards reads the complete content.
void write(const std::string &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string in_quotes(const std::string &path) { return testing_host::shell_quoted(path); }

std::string master_path() { return built_modules::catalog_dir() + "/messages.pot"; }
// The master the fixture editions were written against: a copy of the
// project's that stays as it is, so that a new English wording in the
// project's master leaves every fixture edition as valid as it was.
std::string edition_fixture_master() { return std::string(QZLEX_TEST_SOURCE_DIR) + "/fixtures/edition/master.pot"; }
std::string editions_path() { return built_modules::catalog_dir() + "/editions.txt"; }
// A real catalog to splice a fault into, its fuzzy entries made untranslated
// (it builds to the same tables), so that every case finds its entry in the
// plain layout whatever msgmerge last left in the catalog.
std::string real_catalog(const std::string &locale) {
    return testing_host::without_fuzzy_entries(read(built_modules::catalog_dir() + "/" + locale + ".po"));
}

// The 1-based line of the first occurrence of `needle`.
std::size_t line_of(const std::string &text, const std::string &needle) {
    // Only LF counts as a line end. A needle that begins with a line feed is found on the line
    // before the one it is meant for, so callers that search for "\nfr " add 1 to the result.
    const std::size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) + 1;
}

// The search moves on by one character after each hit, so overlapping occurrences count
// separately: "aa" occurs twice in "aaa".
long count_of(const std::string &text, const std::string &what) {
    long n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Changes the first occurrence only. A text that is not found is a fatal failure, but that leaves
// just this helper: the calling test runs on with the text unchanged, so look at this failure
// first when several are reported.
void replace_once(std::string &text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Puts `text` into the msgstr of key `key` of a catalog in msgcat's layout,
// reviewed: a fuzzy flag that msgmerge left on the entry goes.
std::function<void(std::string &)> translate(int key, std::string text) {
    // The returned function edits a catalog in place. The text is put between the quotes as it
    // stands, so it must already be written as PO source. One fault case uses this to close the
    // string, add a comment line and open a continued string.
    return [key, text](std::string &po) {
        const std::string context = "msgctxt \"1090:" + std::to_string(key) + "\"\n";
        std::size_t entry = po.find(context);
        ASSERT_NE(entry, std::string::npos) << key;
        // "#, fuzzy\n" is 9 characters long. It is removed only when it stands alone directly
        // above msgctxt. The position moves back by the same 9 characters, so entry points at
        // msgctxt again after the erase.
        if (po.compare(entry - 9, 9, "#, fuzzy\n") == 0) po.erase(entry -= 9, 9);
        // The search starts with a line feed so that it finds the keyword at the start of a line.
        // Adding 1 steps over that line feed, which has to survive the replacement.
        const std::size_t msgstr = po.find("\nmsgstr ", entry) + 1;
        // The end moves on over each following line that begins with a double quote, since those
        // continue the msgstr. Without this, the tail of an old translation of several lines would
        // stay attached to the new text.
        std::size_t end = po.find('\n', msgstr);
        while (end + 1 < po.size() && po[end + 1] == '"') end = po.find('\n', end + 1);
        po.replace(msgstr, end - msgstr, "msgstr \"" + text + "\"");
    };
}

// The line of key `key`'s msgstr.
std::function<std::size_t(const std::string &)> translated_line(int key) {
    return [key](const std::string &po) {
        const std::size_t entry = po.find("msgctxt \"1090:" + std::to_string(key) + "\"\n");
        const std::size_t msgstr = po.find("\nmsgstr ", entry);
        return static_cast<std::size_t>(std::count(po.begin(), po.begin() + static_cast<long>(msgstr), '\n')) + 2;
    };
}

class CompilerRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the folder name, so tests that run at the same time in one or
        // several processes do not share files. A slash left in it would make a nested folder, of
        // which TearDown would remove only the inner part.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-'); // a case of a table: "Test/row"
        dir = fs::temp_directory_path() / ("qzcc-test-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        output = (dir / "tables.cpp").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs qzcc build with the project's own edition table. An empty po leaves out --po, as is
    // right for a build from the master alone, and an empty out means the tables.cpp that
    // expect_nothing_written looks for.
    RunResult build(const std::string &master, const std::string &locale, const std::string &po,
                    const std::string &out = "") {
        std::string command = in_quotes(QZLEX_TEST_QZCC) + " build --master " + in_quotes(master) +
                              " --editions " + in_quotes(editions_path()) + " --locale " + locale + " --output " +
                              in_quotes(out.empty() ? output : out);
        if (!po.empty()) command += " --po " + in_quotes(po);
        return run(command);
    }
    // qzcat check gets nothing but the catalog's path: no master, no edition table and no locale.
    // Tests that use it therefore name the file after its edition, such as fr.po.
    RunResult check(const std::string &po) { return run(in_quotes(QZLEX_TEST_QZCAT) + " check " + in_quotes(po)); }

    // No table source, and no temporary beside it.
    void expect_nothing_written() {
        EXPECT_FALSE(fs::exists(output));
        // Counts every name in the folder that contains tables.cpp, so it finds a temporary made
        // by adding something before or after the output's name. Subfolders are not searched.
        std::size_t others = 0;
        for (const auto &entry : fs::directory_iterator(dir))
            others += entry.path().filename().string().find("tables.cpp") != std::string::npos;
        EXPECT_EQ(others, 0u) << "a temporary was left behind";
    }

    fs::path dir;
    std::string output;
};

// One case per row of a table, named after the row, so that a failing row
// is a failed test of its own.
template <typename Row> class CompilerRunOf : public CompilerRun, public ::testing::WithParamInterface<Row> {};

// A row's name as a test name: letters, digits and _.
std::string test_name(std::string_view text) {
    // GoogleTest takes only letters, digits and underscores in these names. A run of other
    // characters becomes one underscore, with none at either end: "a %n with no blank after it"
    // becomes a_n_with_no_blank_after_it. Two rows of a table must not end up with the same name.
    std::string out;
    for (char c : text) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (word) out += c;
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// A fixture file's name without its suffix, as a test name.
std::string file_test_name(std::string_view file) { return test_name(file.substr(0, file.rfind('.'))); }

struct BadCatalog {
    // The path below fixtures/master, and without its suffix also the name of the test, so a file
    // can stand in one row of the table only.
    const char *file;
    // Column 1 is used for a problem of a whole entry or text. Otherwise the column is the place
    // in the source line: msgid, a blank and the opening quote take 7 characters, so a text that
    // begins with a blank is reported at column 8.
    const char *message; // expected somewhere in the output
};

// Problems in a text are shown at the line and column where they stand.
const BadCatalog bad_masters[] = {
    {"missing_key.pot", "missing_key.pot:10:1: error: keys 2, 4 to 167 are missing from the master\n"},
    {"duplicate_key.pot", "duplicate_key.pot:10:1: error: key 1: defined twice; first at line 6"},
    {"empty_text.pot", "empty_text.pot:7:1: error: key 4: empty text"},
    {"stray_percent.pot", "stray_percent.pot:7:17: error: key 5: stray percent sign"},
    {"control_character.pot", "control_character.pot:7:11: error: key 6: control character U+0009"},
    {"invalid_utf8.pot", "invalid_utf8.pot:7:12: error: key 7: invalid UTF-8"},
    {"non_ascii.pot", "non_ascii.pot:7:11: error: key 8: non-ASCII character"},
    {"double_quote.pot", "double_quote.pot:7:12: error: key 9: '\"' is not allowed"},
    {"leading_blank.pot", "leading_blank.pot:7:8: error: key 10: the text begins or ends with a blank"},
    {"unknown_form.pot", "unknown_form.pot:7:14: error: key 11: '%5s' is not one of the directive forms"},
    {"numbered_in_master.pot", "numbered_in_master.pot:7:17: error: key 12: '%#1s' is not one of"},
    {"late_class_prefix.pot", "late_class_prefix.pot:7:20: error: key 13: a class prefix stands only at the very start"},
    {"key_out_of_range.pot", "key_out_of_range.pot:6:1: error: key 168: outside the set"},
    {"bad_context.pot", "bad_context.pot:6:1: error: msgctxt must name the set and key as \"SET:KEY\""},
    {"unclosed_string.pot", "unclosed_string.pot:7:7: error: string is not closed with a double quote"},
    // Texts that an edition could not keep in English words with numbered forms.
    {"star_among_arguments.pot", "star_among_arguments.pot:7:27: error: key 14: '%*s' has no numbered form"},
    {"bare_one_without_blank.pot", "bare_one_without_blank.pot:7:14: error: key 15: the bare %1 must be followed by a blank"},
    {"too_many_arguments.pot", "too_many_arguments.pot:7:1: error: key 16: takes 100 arguments; numbered forms count them only to 99"},
    // A control character quoted from the catalog is shown, not printed raw.
    {"control_in_context.pot", "control_in_context.pot:6:1: error: msgctxt must name the set and key as \"SET:KEY\", found \"10\\x0A90:17\"\n"},
};

// GoogleTest finds this function by the type of its argument and uses it to show a row in its
// reports. Without it the row would appear as raw bytes.
void PrintTo(const BadCatalog &c, std::ostream *out) { *out << c.file; }

using MalformedMaster = CompilerRunOf<BadCatalog>;

TEST_P(MalformedMaster, FailsWithItsLocatedMessage) {
    const BadCatalog &c = GetParam();
    // With locale en and no PO file the faulty master is the only catalog in the build, so the
    // reported error can come from nowhere else.
    const RunResult r = build(fixture(std::string("master/") + c.file), "en", "");
    EXPECT_EQ(r.status, 1);
    // The output shown on a failure is cut to 2000 characters, because a faulty master can bring
    // on many reports at once.
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output.substr(0, 2000);
    expect_nothing_written();
}

// The last argument names each test after its fixture file, so a single row can be picked with a
// test filter.
INSTANTIATE_TEST_SUITE_P(BadMasters, MalformedMaster, ::testing::ValuesIn(bad_masters),
                         [](const auto &param_info) { return file_test_name(param_info.param.file); });

struct BadEdition {
    const char *file;
    const char *locale;
    // The line begins with the file name. The text of a msgstr starts at column 9, after the
    // keyword, a blank and the opening quote, so argument_order.po:9:9 points at the very first
    // directive of the translation.
    const char *message; // the whole located line, after the fixture's folder
};

const BadEdition bad_editions[] = {
    {"argument_order.po", "de", "argument_order.po:9:9: error: de key 1: argument 1 is %#1s in English order, found %#2,31b"},
    {"argument_number.po", "fr", "argument_number.po:9:54: error: fr key 26: argument 3 is %#3s in English order, found %#2s"},
    {"argument_directive.po", "de", "argument_directive.po:9:37: error: de key 1: argument 3 is %#3,.31s in English order, found %#3s"},
    {"mixed_forms.po", "de", "mixed_forms.po:9:1: error: de key 24: mixes plain and numbered forms"},
    {"plain_where_numbered.po", "de", "plain_where_numbered.po:9:1: error: de key 24: a text of 2 argument directives numbers them in English order"},
    {"numbered_single.po", "de", "numbered_single.po:9:1: error: de key 3: a text of one argument directive keeps the plain form, expected %s"},
    {"star_numbers.po", "fr", "star_numbers.po:9:19: error: fr key 26: argument 1 is %@#1*#2s in English order, found %@#1*#3s"},
    {"numbered_plain_star.po", "de", "numbered_plain_star.po:9:20: error: de key 124: the star form %*s has no numbered form"},
    {"extra_argument.po", "de", "extra_argument.po:9:1: error: de key 3: takes 2 arguments, the English text 1; expected %s"},
    {"missing_class_prefix.po", "de", "missing_class_prefix.po:9:1: error: de key 79: must begin with the class prefix %2z"},
    {"stray_class_prefix.po", "de", "stray_class_prefix.po:9:16: error: de key 3: the class prefix %2z stands only at the very start"},
    {"line_break_count.po", "de", "line_break_count.po:9:1: error: de key 21: holds 1 line breaks (%n), expected 2"},
    {"closing_line_break.po", "de", "closing_line_break.po:9:1: error: de key 120: must end with %n"},
    {"bare_one.po", "de", "bare_one.po:9:1: error: de key 86: must hold \"%1 \""},
    {"option_word.po", "de", "option_word.po:9:1: error: de key 21: the option word DBINDEX=NO must stand unchanged"},
    {"character_not_allowed.po", "de", "character_not_allowed.po:9:31: error: de key 3: character U+00F6 (\xc3\xb6) is not used in the German edition; "
     "the edition table (editions.txt, line "},
    {"edition_control.po", "de", "edition_control.po:9:16: error: de key 3: control character U+0009"},
    {"byte_order_mark.po", "de", "byte_order_mark.po:9:9: error: de key 3: byte-order mark"},
    {"stale_msgid.po", "de", "stale_msgid.po:8:18: error: de key 3: msgid is not the master's English text"},
    {"unknown_key.po", "de", "unknown_key.po:7:1: error: de key 168: the master has no such key"},
    {"break_mark_key.po", "ja", "break_mark_key.po:9:1: error: ja key 3: break marks (%w) are not used in this key"},
    {"break_mark_place.po", "ja", "break_mark_place.po:9:50: error: ja key 79: a break mark follows U+3001, U+3002, U+FF0C or U+201D"},
    {"break_mark_count.po", "ja", "break_mark_count.po:9:1: error: ja key 79: holds 8 break marks, at most 7"},
    {"break_mark_last.po", "ja", "break_mark_last.po:9:56: error: ja key 79: a break mark is never the first or the last thing"},
    {"katakana_break_elsewhere.po", "ja", "katakana_break_elsewhere.po:9:44: error: ja key 79: a break mark follows U+3001"},
};

void PrintTo(const BadEdition &c, std::ostream *out) { *out << c.file; }

using EditionBreakingARule = CompilerRunOf<BadEdition>;

TEST_P(EditionBreakingARule, FailsWithItsLocatedMessage) {
    const BadEdition &c = GetParam();
    // The fixed fixture master is used here, not the project's. The expected messages quote
    // English directives and counts, which would change along with the live texts.
    const RunResult r = build(edition_fixture_master(), c.locale, fixture(std::string("edition/") + c.file));
    EXPECT_EQ(r.status, 1);
    // The folder name in front ties the match to the start of the file name, so the message must
    // carry the path that was given and the full position.
    EXPECT_NE(r.output.find(std::string("/edition/") + c.message), std::string::npos) << r.output;
    expect_nothing_written();
}

INSTANTIATE_TEST_SUITE_P(BadEditions, EditionBreakingARule, ::testing::ValuesIn(bad_editions),
                         [](const auto &param_info) { return file_test_name(param_info.param.file); });

TEST_F(CompilerRun, TheEditionsExceptionsAndFuzzyEntriesAreAccepted) {
    struct Good {
        const char *file, *locale;
    };
    for (const Good &c : {Good{"ok_ja_katakana_break.po", "ja"}, Good{"ok_it_single_line.po", "it"},
                          Good{"ok_ko_translated_options.po", "ko"}, Good{"ok_fuzzy.po", "de"},
                          Good{"ok_option_word_after_prefix.po", "de"}}) {
        SCOPED_TRACE(c.file);
        const RunResult r = build(edition_fixture_master(), c.locale, fixture(std::string("edition/") + c.file));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(fs::exists(output));
        // The output is removed after each row, so that the existence check of the next row cannot
        // be met by a file from an earlier build.
        fs::remove(output);
    }
    // The loop looked only at success. This second build of the fuzzy catalog checks that the
    // entry was reported, and that the report says the English text stands in for it.
    const RunResult fuzzy = build(edition_fixture_master(), "de", fixture("edition/ok_fuzzy.po"));
    EXPECT_NE(fuzzy.output.find("warning: de key 3: fuzzy entry; the English text is used"), std::string::npos)
        << fuzzy.output;
}

// A fuzzy entry is a warning to the build and to check, and an error to
// check --no-fuzzy (what the release asks), however the flag is written.
TEST_F(CompilerRun, CheckNoFuzzyRefusesEachFuzzyEntryNamingItsKey) {
    const std::string fuzzy = read(fixture("edition/ok_fuzzy.po"));
    const std::string po = (dir / "de.po").string();
    const std::string check = in_quotes(QZLEX_TEST_QZCC) + " check --master " + in_quotes(edition_fixture_master()) +
                              " --editions " + in_quotes(editions_path());
    // The line is taken from the unchanged fixture. It holds for every case because both
    // replacements below put one line in place of one line.
    const std::size_t line = line_of(fuzzy, "msgctxt \"1090:3\"");
    struct Case {
        const char *name;
        std::string flags; // the flag line of key 3
        bool refused;
    };
    // Three ways of writing the flag must be refused. The last case keeps a flag line without the
    // word fuzzy and must pass, which shows that the word decides and not the presence of flags.
    for (const Case &c : {Case{"fuzzy", "#, fuzzy", true}, Case{"among other flags", "#, c-format, fuzzy", true},
                          Case{"no blank after the comma", "#,fuzzy", true},
                          Case{"reviewed", "#, c-format", false}}) {
        SCOPED_TRACE(c.name);
        std::string text = fuzzy;
        replace_once(text, "#, fuzzy", c.flags);
        // A translation the rules accept, so that only the flag decides.
        replace_once(text, "msgstr \"Fehler %s %s\"", "msgstr \"CLI-Fehler beim Verbinden: %s\"");
        write(po, text);
        // The same file is checked twice, without and with --no-fuzzy. The first run must succeed
        // in every case and the second only for the reviewed one, so the option alone turns the
        // warning into an error.
        const RunResult warned = run(check + " " + in_quotes(po));
        EXPECT_EQ(warned.status, 0) << warned.output;
        const RunResult strict = run(check + " --no-fuzzy " + in_quotes(po));
        const std::string error = po + ":" + std::to_string(line) +
                                  ":1: error: de key 3: fuzzy entry; review the translation and remove its fuzzy flag";
        EXPECT_EQ(strict.status, c.refused ? 1 : 0) << strict.output;
        EXPECT_EQ(strict.output.find(error) != std::string::npos, c.refused) << strict.output;
        EXPECT_EQ(warned.output.find("fuzzy entry; the English text is used") != std::string::npos, c.refused)
            << warned.output;
    }
}

// The real French catalog with one fault put in: each case either fails
// with its located message, through the build and through qzcat check, or
// gives exactly the tables of the clean file.
struct CatalogFault {
    const char *name;
    // Edits the text of the clean catalog in place. The edit looks for exact strings of the real
    // French file, so a change to one of those entries can make a case fail in its set-up and not
    // in the compiler.
    std::function<void(std::string &po)> put_in;
    // The located line, with LINE standing for `line(po)` (and COLUMN for the
    // column of the first CR on that line); empty when the catalog must
    // compile to the tables of the clean file.
    std::string message;
    // Receives the text after the fault was put in, since some faults move lines. It is called
    // only when the message holds LINE, so it may be null for a catalog that must compile.
    std::function<std::size_t(const std::string &po)> line;
};

// The line ends of key 3's entry from `from` on (its comments or its
// msgctxt) to its end, made lone CRs.
std::string lone_crs_in_key_3(std::string po, const std::string &from) {
    const std::size_t keyword = po.find("msgctxt \"1090:3\"");
    // For any other start the search goes backwards from the msgctxt, so it finds the nearest such
    // comment above key 3 and not one belonging to an earlier entry.
    const std::size_t start = from == "msgctxt" ? keyword : po.rfind(from, keyword);
    // The end is the first line feed of the blank line after the entry, and the loop stops before
    // it. That line feed stays, so the entry is still closed by an LF and the next entry is
    // untouched.
    const std::size_t end = po.find("\n\n", start);
    for (std::size_t i = start; i < end; ++i)
        if (po[i] == '\n') po[i] = '\r';
    return po;
}

const std::vector<CatalogFault> &catalog_faults() {
    // Columns count characters, not bytes. In the key 21 row 8 characters of keyword and quote and
    // 18 of text come first, so DBINDEX=NOT is at 27. In the key 30 row 8 and 22 come first, which
    // gives 31 although one letter takes two bytes.
    static const std::vector<CatalogFault> faults = {
        // Line ends: a lone CR ends a line as LF and CR LF do, except where
        // gettext reads on past it: in a comment, up to the next LF.
        {"lone CRs inside one entry", [](std::string &po) { po = lone_crs_in_key_3(po, "msgctxt"); }, "", nullptr},
        {"lone CRs after the comments of an entry",
         [](std::string &po) { po = lone_crs_in_key_3(po, "#."); },
         "fr.po:LINE:COLUMN: error: a comment ends in a lone CR, which gettext does not take as the end of the line",
         [](const std::string &po) { return line_of(po, "\rmsgctxt \"1090:3\""); }},
        {"CR LF line ends",
         [](std::string &po) {
             // Builds a new string because each line feed becomes two bytes. The case for CR alone
             // can replace them in place, as the length stays the same.
             std::string out;
             for (char c : po) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
             po = out;
         },
         "", nullptr},
        {"CR line ends",
         [](std::string &po) { std::replace(po.begin(), po.end(), '\n', '\r'); },
         "fr.po:1:71: error: a comment ends in a lone CR", [](const std::string &) { return 1; }},
        // Comments and flags never move to another entry.
        {"a fuzzy flag between msgctxt and msgid",
         [](std::string &po) { replace_once(po, "msgctxt \"1090:3\"\n", "msgctxt \"1090:3\"\n#, fuzzy\n"); },
         "fr.po:LINE:1: error: a comment inside an entry",
         [](const std::string &po) { return line_of(po, "msgctxt \"1090:3\"") + 1; }},
        {"an extracted comment between msgid and msgstr",
         [](std::string &po) { po.insert(po.find("\nmsgstr ", po.find("msgctxt \"1090:4\"\n")) + 1, "#. note\n"); },
         "fr.po:LINE:1: error: a comment inside an entry",
         [](const std::string &po) { return line_of(po, "#. note"); }},
        {"a comment between msgstr and its continued string",
         translate(123, "\"\n# note\n\"%#1s%n R"),
         "fr.po:LINE:1: error: a continued string must follow msgctxt, msgid or msgstr",
         [](const std::string &po) { return line_of(po, "# note") + 1; }},
        {"a second flag line",
         [](std::string &po) { replace_once(po, "msgctxt \"1090:3\"\n", "#, fuzzy\n#, c-format\nmsgctxt \"1090:3\"\n"); },
         "fr.po:LINE:1: error: a second flag line (#, or #!) above one entry, the first at line",
         [](const std::string &po) { return line_of(po, "#, c-format\nmsgctxt \"1090:3\""); }},
        {"the flags of an obsolete entry",
         [](std::string &po) {
             // The backward search finds the blank line above key 3's comments, and adding 2 gives
             // the start of that block. The inserted obsolete entry ends with a blank line of its
             // own, so its fuzzy flag must stay with it. If the flag moved on to key 3, the tables
             // would differ.
             po.insert(po.rfind("\n\n", po.find("msgctxt \"1090:3\"\n")) + 2, "#, fuzzy\n#~ msgid \"gone\"\n#~ msgstr \"parti\"\n\n");
         },
         "", nullptr},
        // The file and its header.
        {"a UTF-8 byte-order mark", [](std::string &po) { po = "\xEF\xBB\xBF" + po; },
         "fr.po:1:1: error: the file starts with a UTF-8 byte-order mark", [](const std::string &) { return 1; }},
        {"saved as UTF-16",
         [](std::string &po) {
             // These two bytes are the little-endian byte-order mark. Each byte of the catalog is
             // then followed by a zero byte, which matches that order for ASCII characters.
             std::string out = "\xFF\xFE";
             for (char c : po) out += std::string(1, c) + '\0'; // ASCII's units; enough to show the file whole
             po = out;
         },
         "fr.po:1:1: error: the file is UTF-16 (it starts with a UTF-16 byte-order mark); save it as UTF-8",
         [](const std::string &) { return 1; }},
        {"charset=UTF-8x", [](std::string &po) { replace_once(po, "charset=UTF-8", "charset=UTF-8x"); },
         "fr.po:LINE:2: error: the header declares charset=UTF-8x; the catalogs are UTF-8",
         [](const std::string &po) { return line_of(po, "\"Content-Type"); }},
        {"charset=ISO-8859-1", [](std::string &po) { replace_once(po, "charset=UTF-8", "charset=ISO-8859-1"); },
         "fr.po:LINE:2: error: the header declares charset=ISO-8859-1", [](const std::string &po) {
             // Header messages point at column 2, because the field name follows the quote that
             // opens its line.
             return line_of(po, "\"Content-Type");
         }},
        {"charset=utf-8", [](std::string &po) { replace_once(po, "charset=UTF-8", "charset=utf-8"); }, "", nullptr},
        // Fields that tools would read differently: the first or the last.
        {"a second Language",
         [](std::string &po) { replace_once(po, "\"Language: fr\\n\"\n", "\"Language: fr\\n\"\n\"Language: de\\n\"\n"); },
         "fr.po:LINE:2: error: the header gives Language twice; keep one",
         [](const std::string &po) { return line_of(po, "\"Language: de"); }},
        {"a second Content-Type",
         [](std::string &po) {
             // The added field is written in lower case, while the expected message says
             // Content-Type. Field names must therefore be compared without regard to case, or the
             // second charset would go unnoticed.
             replace_once(po, "\"Content-Type: text/plain; charset=UTF-8\\n\"\n",
                          "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"content-type: text/plain; charset=ISO-8859-1\\n\"\n");
         },
         "fr.po:LINE:2: error: the header gives Content-Type twice; keep one",
         [](const std::string &po) { return line_of(po, "\"content-type"); }},
        {"two charsets in one Content-Type",
         [](std::string &po) { replace_once(po, "charset=UTF-8", "charset=UTF-8; charset=ISO-8859-1"); },
         "fr.po:LINE:2: error: the header's Content-Type names its charset twice",
         [](const std::string &po) { return line_of(po, "\"Content-Type"); }},
        {"another edition's Language", [](std::string &po) { replace_once(po, "Language: fr", "Language: de"); },
         "fr.po:LINE:2: error: the header's Language is de, but this is the catalog of the fr edition",
         [](const std::string &po) { return line_of(po, "\"Language: "); }},
        {"Language with a region", [](std::string &po) { replace_once(po, "Language: fr", "Language: fr_FR"); }, "",
         nullptr},
        {"Language as a BCP 47 tag", [](std::string &po) { replace_once(po, "Language: fr", "Language: fr-CA"); }, "",
         nullptr},
        // Keys every edition keeps in English.
        {"a translated key 154",
         [](std::string &po) { replace_once(po, "msgid \"Data Set Control\"\nmsgstr \"\"", "msgid \"Data Set Control\"\nmsgstr \"Contr\xc3\xb4le\""); },
         "fr.po:LINE:1: error: fr key 154: stays English in every edition",
         [](const std::string &po) { return line_of(po, "msgstr \"Contr"); }},
        {"a translated key 160",
         [](std::string &po) {
             // The msgctxt line is part of the search, so the change lands in key 160 even if
             // another entry has the same English word.
             replace_once(po, "msgctxt \"1090:160\"\nmsgid \"Connection\"\nmsgstr \"\"",
                          "msgctxt \"1090:160\"\nmsgid \"Connection\"\nmsgstr \"Connexion\"");
         },
         "fr.po:LINE:1: error: fr key 160: stays English in every edition",
         [](const std::string &po) { return line_of(po, "msgstr \"Connexion\""); }},
        // Option words are words of their own, as often as in English.
        {"an option word with a letter more", translate(21, "Erreur.%n Essayez DBINDEX=NOT.%n Erreur : %s"),
         "fr.po:LINE:27: error: fr key 21: the option word DBINDEX=NO must stand unchanged, as a word of its own; "
         "found DBINDEX=NOT", translated_line(21)},
        {"an option word inside a longer one", translate(21, "Erreur.%n Essayez NODBINDEX=NO.%n Erreur : %s"),
         "fr.po:LINE:27: error: fr key 21: the option word DBINDEX=NO must stand unchanged", translated_line(21)},
        {"an option word before an argument, with a letter more",
         translate(30, "Impossible de d\xc3\xa9" "finir XAUTOCOMMIT=%s."),
         "fr.po:LINE:31: error: fr key 30: the option word AUTOCOMMIT= must stand unchanged", translated_line(30)},
        {"each option word as often as in English", translate(79, "%2zINSERT_SQL=NO ou INSERT_SQL=NO."),
         "fr.po:LINE:1: error: fr key 79: the option word INSERT_SQL=YES must stand unchanged", translated_line(79)},
        // The blanks the notation reference promises after %n and %1.
        {"a %n with no blank after it", translate(21, "Erreur.%nEssayez DBINDEX=NO.%n Erreur : %s"),
         "fr.po:LINE:16: error: fr key 21: a %n that does not end the text is followed by a blank",
         translated_line(21)},
        {"a second bare %1", translate(86, "Erreur interne : %1 %1, fonction : %s"),
         "fr.po:LINE:29: error: fr key 86: the bare %1 is followed by a blank", translated_line(86)},
        {"the bare %1 twice", translate(86, "Erreur interne : %1 %1 fonction : %s"),
         "fr.po:LINE:1: error: fr key 86: holds the bare %1 2 times, the English text 1", translated_line(86)},
    };
    return faults;
}

// Fills in the expected message for one faulty catalog. A message without LINE is returned as it
// is, before f.line is touched, because that function is null for some rows.
std::string located(const CatalogFault &f, const std::string &po) {
    std::string message = f.message;
    const std::size_t at = message.find("LINE");
    if (at == std::string::npos) return message;
    const std::size_t line = f.line(po);
    message.replace(at, 4, std::to_string(line));
    const std::size_t column_at = message.find("COLUMN");
    if (column_at != std::string::npos) {
        // Finds the start of the line by stepping over line - 1 line feeds. The column is the
        // distance from there to the first CR, counted from 1, so a CR that is the tenth byte of
        // its line gives column 10.
        std::size_t start = 0;
        for (std::size_t n = 1; n < line; ++n) start = po.find('\n', start) + 1;
        message.replace(column_at, 6, std::to_string(po.find('\r', start) - start + 1));
    }
    return message;
}

void PrintTo(const CatalogFault &f, std::ostream *out) { *out << f.name; }

using FaultyCatalog = CompilerRunOf<CatalogFault>;

TEST_P(FaultyCatalog, FailsWhereTheFaultIsOrCompilesAsTheCleanOne) {
    const CatalogFault &f = GetParam();
    const std::string clean = real_catalog("fr");
    const std::string po = (dir / "fr.po").string();
    // The clean catalog is built first, at the same path and into the same output. This gives the
    // tables to compare with, and it leaves a table source in place that a failed build has to
    // remove.
    write(po, clean);
    ASSERT_EQ(build(master_path(), "fr", po).status, 0);
    const std::string clean_tables = read(output);
    std::string faulty = clean;
    f.put_in(faulty);
    write(po, faulty);
    const RunResult built = build(master_path(), "fr", po);
    const RunResult checked = check(po);
    // An empty message means the change must make no difference: build and check both succeed and
    // the tables are equal byte for byte.
    if (f.message.empty()) {
        EXPECT_EQ(built.status, 0) << built.output;
        EXPECT_EQ(checked.status, 0) << checked.output;
        // The comparison is made inside EXPECT_TRUE, so a difference does not print two complete
        // table sources into the report.
        EXPECT_TRUE(read(output) == clean_tables) << "the tables differ from the clean file's";
        return;
    }
    // The folder in front ties the expected text to the start of the reported path. The line
    // number is worked out from the faulty text, which is the one the compiler read.
    const std::string message = dir.string() + "/" + located(f, faulty);
    EXPECT_EQ(built.status, 1);
    EXPECT_NE(built.output.find(message), std::string::npos) << message << "\n" << built.output;
    EXPECT_NE(checked.status, 0);
    EXPECT_NE(checked.output.find(message), std::string::npos) << message << "\n" << checked.output;
    EXPECT_FALSE(fs::exists(output)) << "a stale table source of ours stays after a failed build";
}

INSTANTIATE_TEST_SUITE_P(CatalogFaults, FaultyCatalog, ::testing::ValuesIn(catalog_faults()),
                         [](const auto &param_info) { return test_name(param_info.param.name); });

// Only the master's own language is made from the master alone: any other
// edition without its PO file would be all English, so it is refused where
// the table lists it.
TEST_F(CompilerRun, OnlyTheMastersLanguageIsBuiltWithoutAPoFile) {
    const RunResult english = build(master_path(), "en", "");
    EXPECT_EQ(english.status, 0) << english.output;
    // The English build has just succeeded and left its output. It is removed so that the last
    // check looks at the French run alone.
    fs::remove(output);
    const RunResult french = build(master_path(), "fr", "");
    EXPECT_EQ(french.status, 1);
    const std::string table = read(editions_path());
    // The search finds the line feed that ends the line before, so 1 is added to reach the French
    // line itself.
    const std::size_t line = line_of(table, "\nfr ") + 1;
    EXPECT_NE(french.output.find(editions_path() + ":" + std::to_string(line) +
                                 ": error: edition fr has no PO file (--po); only the master's language (en) is "
                                 "built without one, so make fr.po with msginit"),
              std::string::npos)
        << french.output;
    expect_nothing_written();
}

TEST_F(CompilerRun, TheChineseEditionsAreNamedByTheirOwnLanguageTags) {
    struct Case {
        const char *locale, *from, *to;
        bool accepted;
    };
    // The first two cases give each Chinese edition the tag of the other and must be refused. The
    // last two use the edition's own two-letter name as the language, which is accepted as well.
    for (const Case &c : {Case{"zt", "Language: zh_TW", "Language: zh_CN", false},
                          Case{"zh", "Language: zh_CN", "Language: zh_TW", false},
                          Case{"zt", "Language: zh_TW", "Language: zt", true},
                          Case{"zh", "Language: zh_CN", "Language: zh", true}}) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.to);
        std::string po = real_catalog(c.locale);
        replace_once(po, c.from, c.to);
        // The check is told no locale, so the file name is what says which edition the header must
        // match.
        const std::string path = (dir / (std::string(c.locale) + ".po")).string();
        write(path, po);
        const RunResult r = check(path);
        EXPECT_EQ(r.status, c.accepted ? 0 : 1) << r.output;
        if (!c.accepted) {
            // "Language: " is 10 characters long, so c.to + 10 is the bare tag, for example zh_CN.
            EXPECT_NE(r.output.find(std::string("error: the header's Language is ") + (c.to + 10)), std::string::npos)
                << r.output;
        }
    }
}

TEST_F(CompilerRun, AFileThatCannotBeReadIsOneErrorWithTheSystemsReason) {
    // No file is created at this path, so the first case meets a missing file. The other cases use
    // subfolders, which lets every path end in fr.po.
    const std::string missing = (dir / "fr.po").string();
    const fs::path folder = dir / "sub" / "fr.po";
    fs::create_directories(folder);
    // A pipe nobody writes to and an endless device must not hang the check.
    const fs::path pipe = dir / "pipe" / "fr.po", device = dir / "device" / "fr.po";
    fs::create_directories(pipe.parent_path());
    fs::create_directories(device.parent_path());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", device);
    struct Case {
        std::string po, reason;
    };
    for (const Case &c : {Case{missing, ": error: cannot read: No such file or directory\n1 error\n"},
                          Case{folder.string(), ": error: cannot read: is a directory, not a file\n1 error\n"},
                          Case{pipe.string(), ": error: cannot read: not a regular file\n1 error\n"},
                          Case{device.string(), ": error: cannot read: not a regular file\n1 error\n"}}) {
        SCOPED_TRACE(c.po);
        const RunResult r = check(c.po);
        EXPECT_EQ(r.status, 1);
        // The whole output is compared, so a second error caused by the same unreadable file, or a
        // different count in the last line, would fail the test.
        EXPECT_EQ(r.output, c.po + c.reason);
    }
}

TEST_F(CompilerRun, TheOutputIsNeverAnInputOrADirectoryAndIsWrittenOnlyWhenItChanges) {
    const std::string po = (dir / "fr.po").string();
    const std::string clean = real_catalog("fr");
    write(po, clean);
    // Inputs and folders are refused, and left as they were.
    const fs::path empty_folder = dir / "folder";
    fs::create_directories(empty_folder);
    // The second path names the same file as the first with an extra "." in it, so the comparison
    // must look at the file and not at the spelling.
    for (const std::string &out : {po, (dir / "." / "fr.po").string(), empty_folder.string()}) {
        SCOPED_TRACE(out);
        const RunResult r = build(master_path(), "fr", po, out);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find("error: the output is"), std::string::npos) << r.output;
    }
    EXPECT_EQ(read(po), clean);
    EXPECT_TRUE(fs::is_directory(empty_folder));

    // An unchanged output keeps its time, so the build relinks nothing.
    ASSERT_EQ(build(master_path(), "fr", po).status, 0);
    // The time is set back by an hour so that a rewrite would show clearly. Two builds shortly
    // after each other could otherwise get equal times on a file system with coarse ones.
    const auto old_time = fs::last_write_time(output) - std::chrono::hours(1);
    fs::last_write_time(output, old_time);
    ASSERT_EQ(build(master_path(), "fr", po).status, 0);
    EXPECT_EQ(fs::last_write_time(output), old_time);

    // A failed build removes our own stale table source, and nothing else.
    write(po, clean + "msgctxt \"1090:999\"\n");
    EXPECT_EQ(build(master_path(), "fr", po).status, 1);
    expect_nothing_written();
    // The path is the one the compiler used a moment ago, so the path alone cannot show whose file
    // it is. The foreign text must outlast the failed build.
    write(output, "// a file of someone else's\n");
    EXPECT_EQ(build(master_path(), "fr", po).status, 1);
    EXPECT_EQ(read(output), "// a file of someone else's\n");

    // A write that fails says why.
    write(po, clean);
    // The catalog is clean again, so the missing folder is the only reason for this build to fail.
    const RunResult r = build(master_path(), "fr", po, (dir / "no-such-folder" / "tables.cpp").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("tables.cpp: error: cannot write: No such file or directory"), std::string::npos) << r.output;
    // A device is never replaced by a file.
    const RunResult device = build(master_path(), "fr", po, "/dev/null");
    EXPECT_EQ(device.status, 1);
    EXPECT_NE(device.output.find("/dev/null: error: the output is not a regular file"), std::string::npos) << device.output;
    EXPECT_FALSE(fs::is_regular_file("/dev/null"));
}

TEST_F(CompilerRun, ReportsAreBoundedAndEveryRuleIsLinear) {
    const std::string clean = real_catalog("fr");
    const std::string po = (dir / "fr.po").string();
    // 10 MB of percent signs in one text: three of its errors are shown.
    std::string faulty = clean;
    // Key 3 first gets a known text, so that the next replacement finds its exact line whatever
    // the real translation says. The percent signs then fill the first string, and the known text
    // continues it on the next line.
    translate(3, "Erreur CLI : %s")(faulty);
    replace_once(faulty, "msgstr \"Erreur CLI : %s", "msgstr \"" + std::string(10'000'000, '%') + "\"\n\"Erreur CLI : %s");
    write(po, faulty);
    RunResult r = build(master_path(), "fr", po);
    EXPECT_EQ(r.status, 1);
    EXPECT_LT(r.output.size(), 2000u) << r.output.substr(0, 2000);
    // Warnings are taken out of the line count because the real catalog may bring some of its own.
    // The five lines left are three errors, the line saying how many were not shown, and the
    // closing summary.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n') - count_of(r.output, ": warning: "), 5) << r.output;
    EXPECT_NE(r.output.find("more errors not shown\n"), std::string::npos) << r.output;

    // Many faulty entries: a hundred reports, then how many more there were.
    faulty = clean;
    // Each added entry has a msgctxt that is not of the form SET:KEY, so there are 250 errors.
    // With 100 shown, 150 are left for the closing lines.
    for (int i = 0; i < 250; ++i) faulty += "\nmsgctxt \"x" + std::to_string(i) + "\"\nmsgid \"a\"\nmsgstr \"b\"\n";
    write(po, faulty);
    r = build(master_path(), "fr", po);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("\n150 more errors not shown\n250 errors; nothing written\n"), std::string::npos)
        << r.output.substr(r.output.size() - std::min<std::size_t>(r.output.size(), 300));

    // Warnings never crowd out an error: 150 fuzzy entries, then one fault.
    faulty = real_catalog("ja");
    // The closing quote is part of the search, so key 1 does not match key 10 or 100. The existing
    // fuzzy flags were removed by real_catalog, so no entry gets that flag twice.
    for (int key = 1; key <= 150; ++key)
        faulty.insert(faulty.find("msgctxt \"1090:" + std::to_string(key) + "\"\n"), "#, fuzzy\n");
    // The faulty entry goes at the very end, so the reader has met 150 warnings before it. A limit
    // shared by warnings and errors would hide it.
    faulty += "\nmsgctxt \"x\"\nmsgid \"a\"\nmsgstr \"b\"\n";
    write((dir / "ja.po").string(), faulty);
    r = build(master_path(), "ja", (dir / "ja.po").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("more warnings not shown"), std::string::npos);
    EXPECT_NE(r.output.find("error: msgctxt must name the set and key as \"SET:KEY\", found \"x\""), std::string::npos)
        << r.output.substr(r.output.size() - std::min<std::size_t>(r.output.size(), 300));

    // 64,000 break marks in one Japanese text, each in its place.
    std::string marks;
    // The three bytes are U+3002, one of the characters a break mark may follow. The marks are
    // therefore in permitted places, and what is wrong is their number, 64,000 where 7 are
    // allowed.
    for (int i = 0; i < 64'000; ++i) marks += "\xe3\x80\x82%w";
    std::string ja = real_catalog("ja");
    const std::size_t msgstr = ja.find("\nmsgstr ", ja.find("msgctxt \"1090:79\"")) + 1;
    // The new text keeps the %2z prefix and both option words of key 79, since a text without them
    // would break other rules too. Everything from the msgstr up to the blank line is replaced,
    // including continued lines.
    ja.replace(msgstr, ja.find("\n\n", msgstr) - msgstr, "msgstr \"%2zINSERT_SQL=NO" + marks + "INSERT_SQL=YES.\"");
    write((dir / "ja.po").string(), ja);
    r = build(master_path(), "ja", (dir / "ja.po").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("ja key 79: holds 64000 break marks, at most 7"), std::string::npos)
        << r.output.substr(0, 2000);
}

struct BadTable {
    const char *line; // put in place of the French line of editions.txt
    // The text starts with the column. In "fr | French | U+ZZZZ | | |" the third field begins
    // after 14 characters, which gives 15. With the third and fourth fields empty, the fifth
    // begins at column 19.
    const char *message; // after "editions.txt:LINE:"
    bool cmake_too;      // the configure-time reader stops at it as well
};

const BadTable bad_tables[] = {
    {"Fr | French | | | |", "1: error: the locale is two lower-case letters, found \"Fr\"", true},
    {"fr French", "1: error: the locale is two lower-case letters, found \"fr French\"", true},
    {"fr | French | | | | | extra", "22: error: a line has six columns separated by '|', found 7", true},
    {"en | English | | | |", "1: error: edition en listed twice", true},
    {"fr | French | U+ZZZZ | | |", "15: error: not a code point: \"U+ZZZZ\"", false},
    {"fr | French | U+ | | |", "15: error: not a code point: \"U+\"", false},
    {"fr | French | U+99999999999999999999 | | |", "15: error: not a code point", false},
    {"fr | French | U+D800 | | |", "15: error: U+D800 is not a character", false},
    {"fr | French | U+110000 | | |", "15: error: U+110000 is not a character", false},
    {"fr | French | U+0041 | | |", "15: error: U+0041 is not listed here", false},
    {"fr | French | | | 99999999999 |", "19: error: not a key: \"99999999999\"", false},
    {"fr | French | | | 168 |", "19: error: key 168 is outside 1 to 167", false},
    {"fr | French | | | -1 |", "19: error: not a key: \"-1\"", false},
    {"fr | French | | | | single-line", "21: error: single-line is followed by the keys", false},
    {"fr | French | | | | po-language", "21: error: po-language is followed by the header's Language", false},
    {"fr | French | | | | leave-alone 3", "21: error: unknown exception \"leave-alone\"", false},
    {"fr | French | | | | pseudo 3", "28: error: pseudo marks the whole edition and takes no keys", false},
    {"fr | French | | | | pseudo pseudo", "28: error: pseudo is given twice", false},
};

// The edition table, with its French line replaced and a blank before it.
std::string table_with(const std::string &french) {
    // The line feed before the French line and the one after it are both kept, so the table has as
    // many lines as before. That is why the tests can take the French line's number from the
    // original file.
    std::string table = read(editions_path());
    const std::size_t at = table.find("\nfr ");
    const std::size_t end = table.find('\n', at + 1);
    return table.substr(0, at + 1) + french + table.substr(end);
}

TEST_F(CompilerRun, TheEditionTableIsReadWholeByQzccAndCMakeAlike) {
    const std::string table = (dir / "editions.txt").string();
    // Both helpers run on whatever the scratch table holds at that moment, so each step below
    // writes the table first and then calls them.
    auto qzcc_editions = [&] { return run(in_quotes(QZLEX_TEST_QZCC) + " editions --editions " + in_quotes(table)); };
    auto cmake_editions = [&] {
        return run(in_quotes(QZLEX_TEST_CMAKE) + " -DEDITIONS=" + in_quotes(table) + " -P " +
                   in_quotes(std::string(QZLEX_TEST_PROJECT_DIR) + "/cmake/EditionTable.cmake"));
    };
    // Blanks around the locale, CR LF and lone CR line ends: one list, the
    // one the build made its editions from, however many there are.
    std::string list, comma_list;
    // The expected list comes from the modules that were built, in their order. It is made in two
    // forms: one locale to a line, as both readers print it, and separated by commas, as --expect
    // takes it.
    for (const std::string &locale : built_modules::locales()) {
        list += locale + "\n";
        comma_list += (comma_list.empty() ? "" : ",") + locale;
    }
    // The first variant has blanks before the locale and a letter written as itself in the third
    // column. The second is the table as it stands.
    for (std::string variant : {table_with("  fr | French | \xc3\xa0 | | |"), read(editions_path())}) {
        for (const char *end : {"\n", "\r\n", "\r"}) {
            std::string text;
            for (char c : variant) text += c == '\n' ? std::string(end) : std::string(1, c);
            write(table, text);
            const RunResult q = qzcc_editions(), c = cmake_editions();
            EXPECT_EQ(q.status, 0) << q.output;
            EXPECT_EQ(q.output, list);
            EXPECT_EQ(c.status, 0) << c.output;
            EXPECT_EQ(c.output, list);
        }
    }
    // One line number serves all the rows, because table_with puts each faulty line exactly where
    // the French one was.
    const std::size_t french_line = line_of(read(editions_path()), "\nfr ") + 1;
    for (const BadTable &c : bad_tables) {
        SCOPED_TRACE(c.line);
        write(table, table_with(c.line));
        const RunResult q = qzcc_editions();
        EXPECT_EQ(q.status, 1);
        const std::string message = table + ":" + std::to_string(french_line) + ":" + c.message;
        EXPECT_NE(q.output.find(message), std::string::npos) << message << "\n" << q.output;
        const RunResult cm = cmake_editions();
        // For the other rows the test asks nothing of CMake, whose reader need not look into those
        // columns. Where it must stop, only the file and line are compared, as its wording may
        // differ from qzcc's.
        if (c.cmake_too) {
            EXPECT_NE(cm.status, 0);
            EXPECT_NE(cm.output.find(table + ":" + std::to_string(french_line) + ":"), std::string::npos) << cm.output;
        }
        // Every edition's build reads the table too, and stops the same way.
        const RunResult b = run(in_quotes(QZLEX_TEST_QZCC) + " build --master " + in_quotes(master_path()) +
                                " --editions " + in_quotes(table) + " --locale en --output " + in_quotes(output));
        // The edition built here is English although the fault is in the French line, so a build
        // has to judge the whole table and not just its own line.
        EXPECT_EQ(b.status, 1);
        EXPECT_NE(b.output.find(message), std::string::npos) << b.output;
    }
    // A table an editor saved as UTF-16 is refused as a whole by both.
    std::string utf16 = "\xFF\xFE";
    // Puts a zero byte after each byte of the table, behind the little-endian byte-order mark,
    // which is enough for both readers to recognise the encoding from the first two bytes.
    for (char c : read(editions_path())) utf16 += std::string(1, c) + '\0';
    write(table, utf16);
    for (const RunResult &r : {qzcc_editions(), cmake_editions()}) {
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(table + ":1:1: error: the file is UTF-16"), std::string::npos) << r.output;
    }
    // The build has qzcc confirm the list CMake made.
    write(table, read(editions_path()));
    // The table is the real one again, so the list taken from the built modules must be accepted.
    // The short list after it must be refused and quoted in the message.
    EXPECT_EQ(run(in_quotes(QZLEX_TEST_QZCC) + " editions --editions " + in_quotes(table) +
                  " --expect " + comma_list).status, 0);
    const RunResult differ = run(in_quotes(QZLEX_TEST_QZCC) + " editions --editions " + in_quotes(table) +
                                 " --expect ja,en");
    EXPECT_EQ(differ.status, 1);
    EXPECT_NE(differ.output.find("the build makes the editions \"ja,en\""), std::string::npos) << differ.output;
}

// Both readers tell a pseudo edition by the word pseudo among its
// exceptions, wherever it stands there, and the build's check holds them
// to the same two lists.
TEST_F(CompilerRun, QzccAndCMakeAgreeOnWhichEditionsArePseudo) {
    const std::string table = (dir / "editions.txt").string();
    // Asks the CMake script for one of its two lists, "released" or "pseudo". As with the edition
    // lists above, it prints one locale to a line.
    auto cmake_list = [&](const char *kind) {
        return run(in_quotes(QZLEX_TEST_CMAKE) + " -DEDITIONS=" + in_quotes(table) + " -DKIND=" + kind + " -P " +
                   in_quotes(std::string(QZLEX_TEST_PROJECT_DIR) + "/cmake/EditionTable.cmake"));
    };
    // Turns that output into the form the options take: the closing line feeds are dropped first,
    // or they would become commas at the end. "ja\nen\n" becomes "ja,en".
    auto commas = [](std::string lines) {
        while (!lines.empty() && lines.back() == '\n') lines.pop_back();
        std::replace(lines.begin(), lines.end(), '\n', ',');
        return lines;
    };
    struct Case {
        const char *french; // the French line's replacement
        const char *released, *pseudo;
    };
    // The edition xa is pseudo in the table itself, so it is in each complete row's second list.
    // When the French line is marked too, fr leaves the first list and stands before xa in the
    // second, in the order of the table.
    const Case cases[] = {
        {"fr | French | | | |", "ja,en,pl,zh,es,it,fr,zt,de,ko", "xa"},
        {"fr | French | | | | pseudo", "ja,en,pl,zh,es,it,zt,de,ko", "fr,xa"},
        {"fr | French | | | | single-line 21 pseudo", "ja,en,pl,zh,es,it,zt,de,ko", "fr,xa"},
        {"fr | French | | | | po-language fr_FR\tpseudo ", "ja,en,pl,zh,es,it,zt,de,ko", "fr,xa"},
        // A word that holds it is not it.
        {"fr | French | pseudo | | | pseudonym", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.french);
        write(table, table_with(c.french));
        const RunResult released = cmake_list("released"), pseudo = cmake_list("pseudo");
        // An empty list marks the row that qzcc refuses, for which there are no two lists to
        // compare.
        if (*c.released == '\0') {
            // qzcc refuses the line ("pseudonym", a letter "pseudo"); CMake
            // reads no exception of it but this word, which it does not see.
            EXPECT_NE(run(in_quotes(QZLEX_TEST_QZCC) + " editions --editions " + in_quotes(table)).status, 0);
            EXPECT_EQ(commas(released.output), "ja,en,pl,zh,es,it,fr,zt,de,ko");
            continue;
        }
        EXPECT_EQ(released.status, 0) << released.output;
        EXPECT_EQ(commas(released.output), c.released);
        EXPECT_EQ(commas(pseudo.output), c.pseudo);
        EXPECT_EQ(run(in_quotes(QZLEX_TEST_QZCC) + " editions --editions " + in_quotes(table) + " --expect " +
                      c.released + " --expect-pseudo " + c.pseudo).status, 0);
        // Every edition is still named here, but the pseudo ones stand among the released. The
        // check must refuse this, so it has to compare the two lists separately and not just their
        // sum.
        const RunResult swapped = run(in_quotes(QZLEX_TEST_QZCC) + " editions --editions " + in_quotes(table) +
                                      " --expect " + c.released + "," + c.pseudo + " --expect-pseudo ''");
        EXPECT_EQ(swapped.status, 1);
        EXPECT_NE(swapped.output.find("the build makes the pseudo editions \"\", the table lists \"" +
                                      std::string(c.pseudo) + "\""),
                  std::string::npos)
            << swapped.output;
    }
}

TEST(Qzcc, UsageErrorsExitWithTwoAndHelpGoesToStandardOutput) {
    const std::string qzcc = in_quotes(QZLEX_TEST_QZCC);
    const std::string master = " --master " + in_quotes(master_path());
    struct Case {
        std::string args, message;
    };
    // Status 2 marks a wrong command line, apart from the 1 of a failed run. The table names e and
    // e.txt stand for files this test does not create, so the command line must be judged before
    // those are opened.
    const Case cases[] = {
        {"", "no command given"},
        {"frobnicate" + master, "unknown command frobnicate"},
        {"pseudo" + master + " --editions e --output o", "pseudo needs --locale"},
        {"pseudo" + master + " --editions e --locale xa --output -", "pseudo writes its catalog to a file"},
        {"editions --editions e --expect-pseudo xa", "--expect-pseudo goes with --expect"},
        {"number" + master + " abc", "a key is a number from 1 to 167, found 'abc'"},
        {"number" + master + " -", "found '-'"},
        {"number" + master + " 0", "found '0'"},
        {"number" + master + " 99999999999999999999", "found '99999999999999999999'"},
        {"number" + master + " 26 12x", "found '12x'"},
        {"number" + master, "number needs at least one key"},
        {"number --master", "--master needs a value"},
        {"number" + master + master + " 1", "--master given twice"},
        {"number" + master + " --bogus 1", "unknown option --bogus"},
        {"build" + master + " --locale fr", "build needs --editions"},
        {"build" + master + " --editions e.txt --locale fr --output -", "--output - names none"},
        {"check" + master + " --locale fr x.po", "--locale does not apply to check"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const testing_host::CommandResult r = testing_host::run_command(qzcc + " " + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        // rfind with position 0 can match only at the start, so this asks that the message begin
        // with the program's name.
        EXPECT_EQ(r.err.rfind("qzcc: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    const testing_host::CommandResult help = testing_host::run_command(qzcc + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: qzcc build"), std::string::npos);
    EXPECT_TRUE(help.err.empty());
    // Output that cannot be written fails with why, whatever printed it.
    for (const std::string &args : {" number" + master + " 26", std::string(" --help"), std::string(" build --help")}) {
        // On Linux every write to /dev/full fails for lack of space. Buffered output may not meet
        // the error until it is flushed, so the program has to check its output at the end and
        // must not report success early.
        const testing_host::CommandResult full = testing_host::run_command(qzcc + args + " >/dev/full");
        EXPECT_EQ(full.status, 1) << args;
        EXPECT_NE(full.err.find("qzcc: standard output: No space left on device"), std::string::npos) << args << ": " << full.err;
    }
}

struct Rewrite {
    const char *english, *numbered;
};

TEST(NumberedForms, RewritingNumbersArgumentsInReadingOrder) {
    // Numbers are given out from left to right. A star form takes two, so in the second row %@*s
    // becomes %@#1*#2s and the next %s is number 3. %n, %1 and the class prefix take none, and
    // what stood between the percent sign and the letter goes after a comma.
    const Rewrite cases[] = {
        {"%s table does not exist: %31b.%.31s", "%#1s table does not exist: %#2,31b.%#3,.31s"},
        {"Unable to set isolation level to %@*s.%n %s.", "Unable to set isolation level to %@#1*#2s.%n %#3s."},
        {"ZAL variable name %8b/table column %.31s", "ZAL variable name %#1,8b/table column %#2,.31s"},
        {"%s %n %n      Rows failed         : %@ll", "%#1s %n %n      Rows failed         : %#2,@ll"},
        {"pipe: %s(%d)", "pipe: %#1s(%#2d)"},
        {"%2zkeep %1 and %n as they are: %s", "%2zkeep %1 and %n as they are: %#1s"},
        {"%3zstar %*s stays plain", "%3zstar %*s stays plain"},
        {"%s%n %@ld rows.%n %@ld rows.%n", "%#1s%n %#2,@ld rows.%n %#3,@ld rows.%n"},
    };
    for (const Rewrite &c : cases) EXPECT_EQ(qzcc::rewrite_numbered(c.english), c.numbered) << c.english;
}

// Each way a numbered form can be miswritten, with the problem it reports
// at its percent sign; the well-formed ones are read whole.
TEST(NumberedForms, EachMiswrittenFormNamesItsProblem) {
    const struct {
        const char *text, *problem; // null: read as one argument directive
    } cases[] = {
        {"%#1s", nullptr}, {"%#12,31b", nullptr}, {"%#3,.31s", nullptr}, {"%#4,@ld", nullptr},
        {"%@#1*#2s", nullptr},
        {"%#0s", "needs an argument number from 1 to 99"}, {"%#100s", "needs an argument number"},
        {"%#", "needs an argument number"}, {"%@#x", "needs an argument number"},
        {"%@#1*#2d", "a numbered star form is written %@#A*#Bs"}, {"%@#1s", "a numbered star form is written"},
        {"%@#1*#", "a numbered star form is written"}, {"%#1*#2s", "the star form %*s has no numbered form"},
        {"%#1,*s", "the star form %*s has no numbered form"}, {"%#1,@*s", "a numbered star form is written"},
        {"%#1,s", "after '%#N,' comes what stands between"}, {"%#1,31", "after '%#N,' comes"},
        {"%#1x", "a numbered form is %#N followed by the conversion letter"}, {"%#1", "a numbered form is %#N"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const qzcc::ParsedText parsed = qzcc::parse_directives(c.text);
        if (c.problem == nullptr) {
            // This is an ASSERT because the next lines use the first directive, which would not
            // exist if the form had been read as plain text.
            ASSERT_EQ(parsed.directives.size(), 1u);
            EXPECT_TRUE(parsed.directives[0].numbered);
            // The length must cover the whole text, so a reader that stopped before the conversion
            // letter would be caught even with the right number of directives.
            EXPECT_EQ(parsed.directives[0].length, std::string(c.text).size());
            EXPECT_TRUE(parsed.problems.empty());
            continue;
        }
        ASSERT_FALSE(parsed.problems.empty());
        // Each text starts with its faulty form, so the first problem must be reported at offset 0
        // and not at the character where reading failed.
        EXPECT_EQ(parsed.problems[0].offset, 0u);
        EXPECT_NE(parsed.problems[0].message.find(c.problem), std::string::npos) << parsed.problems[0].message;
    }
}

TEST(NumberedForms, QzccNumberPrintsTheFormOfAKey) {
    // The forms come in the order of the keys asked for, each on its own line. The comparison
    // covers both streams, so neither key may cause a note on standard error.
    const RunResult r =
        run(in_quotes(QZLEX_TEST_QZCC) + " number --master " + in_quotes(built_modules::catalog_dir() + "/messages.pot") + " 26 123");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              "Unable to set isolation level to %@#1*#2s.%n %#3s.\n"
              "%#1s%n Results for CLI LOAD operation:%n %#2,@ld rows loaded.%n %#3,@ld rows skipped.%n "
              "%#4,@ld rows rejected.%n %#5,@ld rows deleted as duplicates.%n %#6,@ld rows committed.%n\n");
}

// qzcc number and qzcat number answer every key alike: each argument is
// read before anything is printed, and one that is not a key of the set
// (999 as much as "abc") is a usage error that prints no form at all.
TEST(NumberedForms, QzccNumberAndQzcatNumberReadKeysAlike) {
    const std::string twenty_six = "Unable to set isolation level to %@#1*#2s.%n %#3s.\n";
    // 026 is accepted as 26. 2147483648 is one more than a signed 32-bit number holds, and "--"
    // makes -1 a key and not an option. The last row passes an escape byte made by the shell,
    // which must come back as \x1B.
    const struct {
        std::string keys;
        int status;
        std::string out, err; // err: a part of standard error ("" for none at all)
    } cases[] = {
        {"26", 0, twenty_six, ""},
        {"26 26", 0, twenty_six + twenty_six, ""},
        {"026", 0, twenty_six, ""},
        {"999", 2, "", "a key is a number from 1 to 167, found '999'"},
        {"26 999", 2, "", "found '999'"},
        {"999 26", 2, "", "found '999'"},
        {"0", 2, "", "found '0'"},
        {"168", 2, "", "found '168'"},
        {"-- -1", 2, "", "found '-1'"},
        {"2147483648", 2, "", "found '2147483648'"},
        {"abc", 2, "", "found 'abc'"},
        {"+3", 2, "", "found '+3'"},
        {"12x", 2, "", "found '12x'"},
        {"''", 2, "", "found ''"},
        {"\"$(printf '3\\033')\"", 2, "", "found '3\\x1B'"},
    };
    for (const char *tool : {QZLEX_TEST_QZCC, QZLEX_TEST_QZCAT}) {
        const bool qzcc = std::string(tool) == QZLEX_TEST_QZCC;
        const std::string name = qzcc ? "qzcc" : "qzcat";
        for (const auto &c : cases) {
            SCOPED_TRACE(name + " number " + c.keys);
            // The streams are kept apart, as a refused call must leave standard output empty even
            // when the first key was good. qzcat takes no --master here, so the option is added
            // for qzcc alone.
            const testing_host::CommandResult r = testing_host::run_command(
                in_quotes(tool) + " number" + (qzcc ? " --master " + in_quotes(master_path()) : std::string()) + " " + c.keys);
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_EQ(r.out, c.out);
            if (c.err.empty()) {
                EXPECT_EQ(r.err, "");
            } else {
                EXPECT_EQ(r.err.rfind(name + ": ", 0), 0u) << r.err;
                EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
            }
            EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a raw escape byte reached the terminal";
        }
    }
}

// qzcc number and qzcat number print, from one implementation, what an
// edition keeping the English words stores: a text of one argument
// directive stays plain, and the compiler accepts every form printed.
TEST_F(CompilerRun, EveryFormThatNumberPrintsIsAcceptedAsTheKeysText) {
    const std::string master = " --master " + in_quotes(master_path());
    qzcc::Diagnostics diags;
    const qzcc::PoFile pot = qzcc::read_po(master_path(), diags);
    ASSERT_FALSE(diags.has_errors()) << diags.render();
    // Looks up the English text of a key in the master, so the expected forms are not written out
    // in the test. An unknown key records a failure and gives an empty string, and the test goes
    // on.
    const auto english = [&](const std::string &key) {
        for (const qzcc::PoEntry &e : pot.entries)
            if (e.msgctxt() == "1090:" + key) return std::string(e.msgid());
        ADD_FAILURE() << "no key " << key << " in the master";
        return std::string();
    };
    // Key 3 has one argument and must stay plain, with a note saying so. Key 124 holds the star
    // form that has no numbered version and stays plain too. Key 10 must bring no note.
    const RunResult one = run(in_quotes(QZLEX_TEST_QZCC) + " number" + master + " 3 10 124");
    EXPECT_EQ(one.status, 0) << one.output;
    // The line feed in front relies on the notes coming before the printed forms in the joined
    // output, so that even the first form printed follows a line end.
    EXPECT_NE(one.output.find("\n" + english("3") + "\n"), std::string::npos) << one.output;
    EXPECT_EQ(one.output.find("%#1s"), std::string::npos) << one.output;
    EXPECT_NE(one.output.find("qzcc: note: key 3 has one argument directive"), std::string::npos) << one.output;
    EXPECT_NE(one.output.find("\n" + english("124") + "\n"), std::string::npos) << one.output;
    EXPECT_EQ(one.output.find("note: key 10 "), std::string::npos) << one.output;

    // Collects the part after the colon of every msgctxt, each with a blank before it, so the
    // result can be put straight after the command.
    std::string keys;
    for (const qzcc::PoEntry &e : pot.entries) keys += " " + std::string(e.msgctxt().substr(e.msgctxt().find(':') + 1));
    for (const char *tool : {QZLEX_TEST_QZCC, QZLEX_TEST_QZCAT}) {
        SCOPED_TRACE(tool);
        const bool qzcc = std::string(tool) == QZLEX_TEST_QZCC;
        const testing_host::CommandResult forms =
            testing_host::run_command(in_quotes(tool) + " number" + (qzcc ? master : std::string()) + keys);
        ASSERT_EQ(forms.status, 0) << forms.err;
        // The tools print one line for each key in the order asked, so reading one line for each
        // master entry pairs every form with its own key. A line too few stops the test at the
        // entry without one.
        std::istringstream lines(forms.out);
        std::string po = "msgid \"\"\nmsgstr \"Language: de\\nContent-Type: text/plain; charset=UTF-8\\n\"\n";
        for (const qzcc::PoEntry &e : pot.entries) {
            std::string form;
            ASSERT_TRUE(std::getline(lines, form)) << e.msgctxt();
            // The form becomes the translation of its own English text. It can go between the
            // quotes unescaped, since the master allows no double quote in a text.
            po += "\nmsgctxt \"" + std::string(e.msgctxt()) + "\"\nmsgid \"" + std::string(e.msgid()) + "\"\nmsgstr \"" + form + "\"\n";
        }
        write((dir / "de.po").string(), po);
        // The catalog is checked as a German one, because English words with correctly numbered
        // arguments must satisfy the rules of an edition that translates.
        const RunResult checked = run(in_quotes(QZLEX_TEST_QZCC) + " check" + master + " --editions " +
                                      in_quotes(editions_path()) + " " + in_quotes((dir / "de.po").string()));
        EXPECT_EQ(checked.status, 0) << checked.output.substr(0, 2000);
    }
}

// The master's #. comments are made from its texts: a text that changes its
// arguments makes the check fail where the stale comment stands, and
// qzcc comments --output writes them back, changing nothing else, only when
// they changed, and never over a file that is not the master.
TEST_F(CompilerRun, TheMastersCommentsAreDerivedFromItsTexts) {
    const std::string master = (dir / "messages.pot").string();
    const std::string comments = in_quotes(QZLEX_TEST_QZCC) + " comments --master " + in_quotes(master) +
                                 " --editions " + in_quotes(editions_path());
    // The fixture master, whose key 4 keeps its wording, with the comments
    // the live edition table gives.
    write(master, read(edition_fixture_master()));
    // The fixture master is brought up to date first, so that the next check starts without a
    // difference. The run inside the message is made only if this one fails.
    ASSERT_EQ(run(comments + " --output " + in_quotes(master)).status, 0) << run(comments).output;
    std::string pot = read(master);
    EXPECT_EQ(run(comments).status, 0) << run(comments).output;

    // A second argument changes what the comments must say. The comments in the file still
    // describe the old text with one argument, so they are now stale.
    replace_once(pot, "msgid \"CLI disconnect failed: %s\"", "msgid \"CLI disconnect failed: %s (%s)\"");
    write(master, pot);
    const RunResult stale = run(comments);
    EXPECT_EQ(stale.status, 1);
    // The stale comment is the line directly above the msgctxt of key 4, so its number is one
    // less.
    const std::size_t line = line_of(pot, "msgctxt \"1090:4\"") - 1;
    EXPECT_NE(stale.output.find(master + ":" + std::to_string(line) +
                                ": error: key 4: the extracted comments (#.) are not what its English text gives: "
                                "\"Takes 1 argument: %s.\" stands where \"Takes 2 arguments: %s %s.\" belongs"),
              std::string::npos)
        << stale.output;
    EXPECT_NE(stale.output.find("write them with: qzcc comments --master " + master), std::string::npos) << stale.output;
    EXPECT_EQ(read(master), pot) << "a check writes nothing";

    // Written in place: key 4's comments, and not one other byte.
    std::string expected = pot;
    // With two arguments the entry needs a longer comment: the new count, and the numbered form a
    // translator has to use. An entry with one argument stays plain, so it had only the count.
    replace_once(expected, "#. Takes 1 argument: %s.\nmsgctxt \"1090:4\"",
                 "#. Takes 2 arguments: %s %s.\n#. Translated, it numbers its arguments in English order:\n"
                 "#. CLI disconnect failed: %#1s (%#2s)\nmsgctxt \"1090:4\"");
    const RunResult written = run(comments + " --output " + in_quotes(master));
    EXPECT_EQ(written.status, 0) << written.output;
    EXPECT_TRUE(read(master) == expected) << read(master).substr(0, 3000);
    EXPECT_EQ(run(comments).status, 0);
    // As with the compiler's output, the time is set back by an hour so that a second write of the
    // same content would show.
    const auto stamp = fs::last_write_time(master) - std::chrono::hours(1);
    fs::last_write_time(master, stamp);
    EXPECT_EQ(run(comments + " --output " + in_quotes(master)).status, 0);
    EXPECT_EQ(fs::last_write_time(master), stamp) << "an unchanged master was written again";

    // CR LF line ends stay CR LF, in the lines written too.
    std::string crlf;
    // Both the stale master and the expected result are turned to CR LF, so the check covers the
    // lines that were kept as well as the two that are added.
    for (char c : pot) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    write(master, crlf);
    EXPECT_EQ(run(comments + " --output " + in_quotes(master)).status, 0);
    std::string expected_crlf;
    for (char c : expected) expected_crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(read(master) == expected_crlf);

    // Never over another file, a folder, or with a master that has errors.
    const std::string other = (dir / "fr.po").string();
    write(other, "not written by qzcc\n");
    const RunResult over = run(comments + " --output " + in_quotes(other));
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.output.find("the output exists and is not the master"), std::string::npos) << over.output;
    EXPECT_EQ(read(other), "not written by qzcc\n");
    EXPECT_NE(run(comments + " --output " + in_quotes(dir.string())).output.find("is a directory"), std::string::npos);
    // A second entry for key 4 makes the master faulty as well as stale. The error has to win, and
    // the command must write nothing.
    write(master, pot + "\nmsgctxt \"1090:4\"\nmsgid \"again\"\nmsgstr \"\"\n");
    const RunResult bad = run(comments + " --output " + in_quotes(master));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("defined twice"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("nothing written"), std::string::npos) << bad.output;
    const std::string fresh = (dir / "new.pot").string();
    // The stale master without the double entry is put back. Writing to a path that does not exist
    // yet is allowed, and the new file gets the corrected comments.
    write(master, pot);
    EXPECT_EQ(run(comments + " --output " + in_quotes(fresh)).status, 0);
    EXPECT_TRUE(read(fresh) == expected);
}

// One escaper for every report: what each way of showing keeps and what it
// writes as \xHH, so that no shown text reaches a terminal raw or breaks its quotes.
TEST(EscapeBytes, EachWayOfShowingKeepsOnlyWhatItMay) {
    const struct {
        // The rows with a zero byte give their length, since a plain literal would end at that
        // byte. Some literals are split in two because a digit or a letter such as b after a hex
        // escape would be read as part of it.
        std::string bytes;
        common::Shown shown;
        const char *expected;
    } cases[] = {
        {"ab \"c\\", common::Shown::utf8, "ab \"c\\"},
        {"\x1b[2J\r\n\x7f", common::Shown::utf8, "\\x1B[2J\\x0D\\x0A\\x7F"},
        {"caf\xc3\xa9", common::Shown::utf8, "caf\xc3\xa9"},
        {"caf\xc3\xa9", common::Shown::ascii_only, "caf\\xC3\\xA9"},
        {std::string("a\0\"\\", 4), common::Shown::ascii_only, "a\\x00\"\\"},
        {std::string("a\0\"\\\xff", 5), common::Shown::ascii_quoted, "a\\x00\\x22\\x5C\\xFF"},
        // Decoded as UTF-8: letters stay, C1 controls (also as a lone byte),
        // bidi and format controls and bytes that are no UTF-8 are escaped.
        {"\xe6\x8e\xa5\xe7\xb6\x9a \xc3\xa9", common::Shown::utf8, "\xe6\x8e\xa5\xe7\xb6\x9a \xc3\xa9"},
        {"\xc2\x9b" "2J|\x9b" "2J", common::Shown::utf8, "\\u{009B}2J|\\x9B2J"},
        {"a\xe2\x80\xae" "b\xe2\x81\xa6" "c\xd8\x9c\xe2\x80\x8f", common::Shown::utf8, "a\\u{202E}b\\u{2066}c\\u{061C}\\u{200F}"},
        {"\xe2\x80\xa8\xef\xbb\xbf\xc3\x28\xed\xa0\x80", common::Shown::utf8, "\\u{2028}\\u{FEFF}\\xC3(\\xED\\xA0\\x80"},
    };
    for (const auto &c : cases) EXPECT_EQ(common::escape_bytes(c.bytes, c.shown), c.expected) << c.expected;
}

} // namespace
