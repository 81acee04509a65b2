// Reports that line up their values in English must line them up in every
// edition, counted in terminal columns; the compiler warns where they do
// not, and still builds.
#include <gtest/gtest.h>

#include <filesystem>

#include "built_modules.h"
#include "rules/diagnostics.h"
#include "rules/report_alignment.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

// Tests the column width of single characters, then whether translated reports keep their values
// in line where the English does. The table tests hand an English and a translated text straight
// to the checker through warnings_for and compare the rendered warnings, mostly with bulk_load as
// the English side and bulk_load_in building its translation. The last two run the command line
// tools, on a misaligned fixture and on the catalogs themselves, and read the warnings from
// standard error.
TEST(DisplayWidth, WideAndFullwidthTakeTwoColumnsCombiningMarksNone) {
    struct Case {
        char32_t c;
        int width;
    };
    // Several pairs sit on either side of a boundary: U+D7A3 is the last Hangul syllable and takes
    // two columns, while U+D7A4 just after it takes one. Halfwidth U+FF71 takes one column
    // although ordinary katakana take two.
    const Case cases[] = {
        {U'A', 1},    {U' ', 1},    {U'é', 1},     {U'ł', 1},     {0x0301, 0},   {0x200B, 0},
        {0x3099, 0},  {U'あ', 2},   {U'ア', 2},    {0x30FC, 2},   {U'、', 2},    {U'。', 2},
        {U'漢', 2},   {U'讀', 2},   {U'한', 2},    {0x1100, 2},   {0xD7A3, 2},   {0xD7A4, 1},
        {0xFF1A, 2},  {0xFF08, 2},  {0xFF61, 1},   {0xFF71, 1},   {0xFFE5, 2},   {0x300C, 2},
        {0x201D, 1},  {0x20000, 2}, {0x2FFFD, 2},  {0x10FFFF, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qzcc::display_width(c.c), c.width) << "U+" << std::hex << static_cast<unsigned>(c.c);
}

// The English report of the bulk load: "Using log file:" carries a second
// blank so that both file names start at column 19.
const std::string bulk_load =
    "%s%n Using data file: %s%n Using log file:  %s%n Results for bulk load operation:%n "
    "%@ld rows loaded.%n %@ld rows skipped.%n %@ld rows rejected.%n %@ld rows deleted as "
    "duplicates.%n %@ld rows committed.%n";

// Varies just the two labels. The blank after each %n counts as a column, so "Datei A: " with its
// 9 columns puts the value at column 11. The numbered arguments keep the English order, which
// leaves the labels as the only difference that matters.
std::string bulk_load_in(const std::string &data_line, const std::string &log_line) {
    return "%#1s%n " + data_line + "%#2s%n " + log_line +
           "%#3s%n R:%n %#4,@ld a.%n %#5,@ld b.%n %#6,@ld c.%n %#7,@ld d.%n %#8,@ld e.%n";
}

std::string warnings_for(const std::string &english, const std::string &text) {
    qzcc::Diagnostics diags;
    qzcc::check_report_alignment("xx", 111, english, text, "xx.po", 7, diags);
    EXPECT_FALSE(diags.has_errors());
    return diags.render();
}

TEST(ReportAlignment, WarnsWhereTheEditionsLabelsNoLongerLineUpTheValues) {
    struct Case {
        const char *what;
        std::string text;
        const char *warning; // null: none
    };
    // The columns follow from the labels. The longer Japanese one has 11 wide letters, a colon and
    // a blank, 24 columns, plus the leading blank: its value starts at column 26. The other has 10
    // wide letters, so it needs three blanks to match; with two, both labels are 13 characters
    // long but the second value starts at column 25.
    const Case cases[] = {
        {"labels of one width", bulk_load_in("Datei A: ", "Datei B: "), nullptr},
        {"padded to one width", bulk_load_in("Fichier de données : ", "Fichier journal :    "), nullptr},
        {"English padding kept where it no longer aligns",
         bulk_load_in("Fichier de données : ", "Fichier journal :  "),
         "xx.po:7: warning: xx key 111: the values of report lines 2 and 3 no longer line up: "
         "line 2 at column 23, line 3 at column 21 (the English starts them all at column 19"},
        {"wide letters padded by display width",
         bulk_load_in("使用するデータファイル: ", "使用するログファイル:   "), nullptr},
        {"wide letters padded as if one column each",
         bulk_load_in("使用するデータファイル: ", "使用するログファイル:  "),
         "line 2 at column 26, line 3 at column 25"},
        {"Hangul padded by display width", bulk_load_in("데이터 파일: ", "로그 파일:   "), nullptr},
        {"value moved before its label", bulk_load_in("データファイル: ", ""),
         "line 3 has no label before its value"},
        {"break marks and class prefixes take no column",
         bulk_load_in("データ%wファイル: ", "ログファイル:   "), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = warnings_for(bulk_load, c.text);
        if (c.warning == nullptr) EXPECT_EQ(out, "");
        else EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    }
}

TEST(ReportAlignment, OnlyValuesThatTheEnglishLinesUpAreChecked) {
    struct Case {
        const char *what;
        std::string english, text;
    };
    // In each case the checker must stay silent. In the third, the English values start at columns
    // 4 and 7, so the translation has no alignment to keep. The last text holds a UTF-8 sequence
    // cut short, whose width cannot be counted.
    const Case cases[] = {
        // Each count leads its line: nothing to line up.
        {"values without labels", "%s%n Results:%n %@ld rows loaded.%n %@ld rows skipped.%n",
         "%#1s%n 結果:%n 已加载 %#2,@ld 行。%n %#3,@ld 行がスキップ。%n"},
        // One labelled line lines up with nothing in its own text.
        {"a single labelled line", "%s %n %n      Rows failed         : %@ll",
         "%#1s %n %n      실패한 행         : %#2,@ll"},
        {"labels of different columns in English", "A: %s%n Bee: %s", "%#1s: X%n Y: %#2s"},
        {"a line break fewer, reported as an error elsewhere", bulk_load, "%#1s%n Datei: %#2s %#3s"},
        {"invalid UTF-8", bulk_load, bulk_load_in("\xE3\x81", "x: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(warnings_for(c.english, c.text), "");
    }
}

TEST(ReportAlignment, TheCompilerWarnsAtTheEntryAndStillWritesTheTables) {
    // The process id keeps runs at the same time from sharing an output file.
    const fs::path out = fs::temp_directory_path() / ("qzcc-align-" + std::to_string(::getpid()) + ".cpp");
    const std::string po = std::string(QZLEX_TEST_SOURCE_DIR) + "/fixtures/edition/misaligned_report.po";
    const testing_host::CommandResult r = testing_host::run_command(
        testing_host::shell_quoted(QZLEX_TEST_QZCC) + " build --master '" + QZLEX_TEST_SOURCE_DIR +
        "/fixtures/edition/master.pot' --editions '" + built_modules::catalog_dir() + "/editions.txt' --locale ja --po '" +
        po + "' --output '" + out.string() + "'");
    // Misalignment is a warning, so the exit status stays 0 and the output file is still written.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(out));
    EXPECT_NE(r.err.find("misaligned_report.po:13: warning: ja key 111: the values of report lines 2 and 3 "
                         "no longer line up: line 2 at column 26, line 3 at column 25"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
    fs::remove(out);
}

// The editions as they stand line up every report the English lines up.
// Other warnings (a fuzzy entry that msgmerge left) are not this test's.
TEST(ReportAlignment, EveryEditionKeepsItsReportsAligned) {
    for (const std::string &locale : built_modules::locales()) {
        // English is the text the others are measured against.
        if (locale == "en") continue;
        SCOPED_TRACE(locale);
        const testing_host::CommandResult r = testing_host::run_command(
            testing_host::shell_quoted(QZLEX_TEST_QZCAT) + " check '" + built_modules::catalog_dir() + "/" + locale + ".po'");
        EXPECT_EQ(r.status, 0) << r.err;
        // This looks for the warning's own words, so a change to that wording must be made here
        // too.
        EXPECT_EQ(r.err.find("no longer line up"), std::string::npos) << r.err;
    }
}

} // namespace
