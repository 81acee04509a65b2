// The catalog compiler as the build runs it: every malformed catalog fails
// with its located message, a non-zero exit and no output; good catalogs
// and the editions' exceptions pass. Plus the numbered-form rewriting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "built_modules.h"
#include "directives.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

// Output and errors together: the compiler reports on standard error.
struct RunResult {
    int status;
    std::string output;
};

RunResult run(const std::string &command) {
    const testing_host::CommandResult r = testing_host::run_command(command);
    return RunResult{r.status, r.err + r.out};
}

std::string fixture(const std::string &name) {
    return std::string(QZLEX_TEST_SOURCE_DIR) + "/fixtures/" + name;
}

class CompilerRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qzcc-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        output = (dir / "tables.cpp").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    RunResult build(const std::string &master, const std::string &locale, const std::string &po) {
        std::string command = std::string(QZLEX_TEST_QZCC) + " build --master '" + master +
                              "' --editions '" + built_modules::catalog_dir() + "/editions.txt' --locale " +
                              locale + " --output '" + output + "'";
        if (!po.empty()) command += " --po '" + po + "'";
        return run(command);
    }
    // No table source, and no temporary beside it.
    void expect_nothing_written() {
        EXPECT_FALSE(fs::exists(output));
        EXPECT_TRUE(fs::is_empty(dir)) << "a temporary was left behind";
    }

    fs::path dir;
    std::string output;
};

struct BadCatalog {
    const char *file;
    const char *message; // expected somewhere in the output
};

const BadCatalog bad_masters[] = {
    {"missing_key.pot", "missing_key.pot:10: error: key 2: missing from the master"},
    {"duplicate_key.pot", "duplicate_key.pot:10: error: key 1: defined twice; first at line 6"},
    {"empty_text.pot", "empty_text.pot:6: error: key 4: empty text"},
    {"stray_percent.pot", "stray_percent.pot:6: error: key 5: stray percent sign"},
    {"control_character.pot", "control_character.pot:6: error: key 6: control character 0x09 at byte 4"},
    {"invalid_utf8.pot", "invalid_utf8.pot:6: error: key 7: invalid UTF-8 at byte 5"},
    {"non_ascii.pot", "non_ascii.pot:6: error: key 8: non-ASCII character at byte 4"},
    {"double_quote.pot", "double_quote.pot:6: error: key 9: '\"' at byte 5 is not allowed"},
    {"leading_blank.pot", "leading_blank.pot:6: error: key 10: the text begins or ends with a blank"},
    {"unknown_form.pot", "unknown_form.pot:6: error: key 11: '%5s' at byte 7 is not one of the directive forms"},
    {"numbered_in_master.pot", "numbered_in_master.pot:6: error: key 12: '%#1s' at byte 10 is not one of"},
    {"late_class_prefix.pot", "late_class_prefix.pot:6: error: key 13: a class prefix stands only at the very start"},
    {"key_out_of_range.pot", "key_out_of_range.pot:6: error: key 168: outside the set"},
    {"bad_context.pot", "bad_context.pot:6: error: msgctxt must name the set and key as \"SET:KEY\""},
    {"unclosed_string.pot", "unclosed_string.pot:7: error: string is not closed with a double quote"},
    // Texts that an edition could not keep in English words with numbered forms.
    {"star_among_arguments.pot", "star_among_arguments.pot:6: error: key 14: '%*s' at byte 20 has no numbered form"},
    {"bare_one_without_blank.pot", "bare_one_without_blank.pot:6: error: key 15: the bare %1 at byte 7 must be followed by a blank"},
    {"too_many_arguments.pot", "too_many_arguments.pot:6: error: key 16: takes 100 arguments; numbered forms count them only to 99"},
    // A control character quoted from the catalog is shown, not printed raw.
    {"control_in_context.pot", "control_in_context.pot:6: error: msgctxt must name the set and key as \"SET:KEY\", found \"10\\x0A90:17\"\n"},
};

TEST_F(CompilerRun, MalformedMastersFailWithTheirLocatedMessage) {
    for (const BadCatalog &c : bad_masters) {
        SCOPED_TRACE(c.file);
        const RunResult r = build(fixture(std::string("master/") + c.file), "en", "");
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output.substr(0, 2000);
        expect_nothing_written();
    }
}

struct BadEdition {
    const char *file;
    const char *locale;
    const char *message; // after "FILE:LINE: error: "
};

const BadEdition bad_editions[] = {
    {"argument_order.po", "de", "de key 1: argument 1 is %#1s in English order, found %#2,31b"},
    {"argument_number.po", "fr", "fr key 26: argument 3 is %#3s in English order, found %#2s"},
    {"argument_directive.po", "de", "de key 1: argument 3 is %#3,.31s in English order, found %#3s"},
    {"mixed_forms.po", "de", "de key 24: mixes plain and numbered forms"},
    {"plain_where_numbered.po", "de", "de key 24: a text of 2 argument directives numbers them in English order"},
    {"numbered_single.po", "de", "de key 3: a text of one argument directive keeps the plain form, expected %s"},
    {"star_numbers.po", "fr", "fr key 26: argument 1 is %@#1*#2s in English order, found %@#1*#3s"},
    {"numbered_plain_star.po", "de", "de key 124: the star form %*s has no numbered form"},
    {"extra_argument.po", "de", "de key 3: takes 2 arguments, the English text 1; expected %s"},
    {"missing_class_prefix.po", "de", "de key 79: must begin with the class prefix %2z"},
    {"stray_class_prefix.po", "de", "de key 3: the class prefix %2z stands only at the very start"},
    {"line_break_count.po", "de", "de key 21: holds 1 line breaks (%n), expected 2"},
    {"closing_line_break.po", "de", "de key 120: must end with %n"},
    {"bare_one.po", "de", "de key 86: must hold \"%1 \""},
    {"option_word.po", "de", "de key 21: the option word DBINDEX=NO must stand unchanged"},
    {"character_not_allowed.po", "de", "de key 3: character U+00F6 (\xc3\xb6) at byte 23 is not used in the German edition"},
    {"edition_control.po", "de", "de key 3: control character U+0009"},
    {"byte_order_mark.po", "de", "de key 3: byte-order mark at byte 1"},
    {"stale_msgid.po", "de", "de key 3: msgid is not the master's English text"},
    {"unknown_key.po", "de", "de key 168: the master has no such key"},
    {"break_mark_key.po", "ja", "ja key 3: break marks (%w) are not used in this key"},
    {"break_mark_place.po", "ja", "ja key 79: a break mark follows U+3001, U+3002, U+FF0C or U+201D"},
    {"break_mark_count.po", "ja", "ja key 79: holds 8 break marks, at most 7"},
    {"break_mark_last.po", "ja", "ja key 79: a break mark is never the first or the last thing"},
    {"katakana_break_elsewhere.po", "ja", "ja key 79: a break mark follows U+3001"},
};

TEST_F(CompilerRun, EditionsBreakingARuleFailWithTheirLocatedMessage) {
    const std::string master = built_modules::catalog_dir() + "/messages.pot";
    for (const BadEdition &c : bad_editions) {
        SCOPED_TRACE(c.file);
        const RunResult r = build(master, c.locale, fixture(std::string("edition/") + c.file));
        EXPECT_NE(r.status, 0);
        // Every fixture reports at the msgstr line of its one entry.
        const std::string located = std::string(c.file) + ":";
        EXPECT_NE(r.output.find(located), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(std::string(": error: ") + c.message), std::string::npos) << r.output;
        expect_nothing_written();
    }
}

TEST_F(CompilerRun, TheEditionsExceptionsAndFuzzyEntriesAreAccepted) {
    const std::string master = built_modules::catalog_dir() + "/messages.pot";
    struct Good {
        const char *file, *locale;
    };
    for (const Good &c : {Good{"ok_ja_katakana_break.po", "ja"}, Good{"ok_it_single_line.po", "it"},
                          Good{"ok_ko_translated_options.po", "ko"}, Good{"ok_fuzzy.po", "de"},
                          Good{"ok_option_word_after_prefix.po", "de"}}) {
        SCOPED_TRACE(c.file);
        const RunResult r = build(master, c.locale, fixture(std::string("edition/") + c.file));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(fs::exists(output));
        fs::remove(output);
    }
    const RunResult fuzzy = build(master, "de", fixture("edition/ok_fuzzy.po"));
    EXPECT_NE(fuzzy.output.find("warning: de key 3: fuzzy entry; the English text is used"), std::string::npos)
        << fuzzy.output;
}

TEST_F(CompilerRun, AllProblemsOfARunAreReported) {
    const RunResult r = build(fixture("master/missing_key.pot"), "en", "");
    EXPECT_NE(r.output.find("key 2: missing"), std::string::npos);
    EXPECT_NE(r.output.find("key 167: missing"), std::string::npos);
    EXPECT_NE(r.output.find("165 errors; nothing written"), std::string::npos) << r.output.substr(0, 400);
}

TEST_F(CompilerRun, AFailedRunRemovesAStaleTableSource) {
    { std::ofstream(output) << "// an older, good table source\n"; }
    const RunResult r = build(fixture("master/empty_text.pot"), "en", "");
    EXPECT_NE(r.status, 0);
    expect_nothing_written();
}

struct Rewrite {
    const char *english, *numbered;
};

TEST(NumberedForms, RewritingNumbersArgumentsInReadingOrder) {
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

TEST(NumberedForms, QzccNumberPrintsTheFormOfAKey) {
    const RunResult r = run(std::string(QZLEX_TEST_QZCC) + " number --master '" + built_modules::catalog_dir() +
                      "/messages.pot' 26 123");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              "Unable to set isolation level to %@#1*#2s.%n %#3s.\n"
              "%#1s%n Results for CLI LOAD operation:%n %#2,@ld rows loaded.%n %#3,@ld rows skipped.%n "
              "%#4,@ld rows rejected.%n %#5,@ld rows deleted as duplicates.%n %#6,@ld rows committed.%n\n");
}

} // namespace
