// qzcat review on the files a reviewer may be handed: a catalog that
// qzcat check refuses, one of another project, a huge one, names and texts
// with control bytes, and the writing of the page. The browser's view of
// the pages is browser.review_pages's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "built_modules.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;
using testing_host::CommandResult;
using testing_host::shell_quoted;

// Runs qzcat review as a separate process on catalogs made for each test and checks its exit
// status, its messages and the HTML it produces. Most tests start from a copy of the French
// catalog, damage or extend it by searching for an entry's msgctxt, save it with put and pass the
// path to review. The page is then searched as plain text, with rows counting table rows and
// row_of cutting out the row of one key. Files live in a directory that SetUp makes afresh and
// TearDown removes.
class Review : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together give each test its own directory, also when
        // tests run in parallel processes. A directory left by a broken run is removed first,
        // since one test counts the files in it.
        dir = fs::temp_directory_path() / ("qzcat-review-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        french = slurp(built_modules::catalog_dir() + "/fr.po");
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string slurp(const fs::path &path) {
        // Binary mode keeps the bytes as they are, which the exact comparisons and the searches
        // for control bytes need.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string put(const std::string &name, const std::string &content) {
        const fs::path path = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the content is in the
        // file before a command reads it.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    CommandResult review(const std::string &args) {
        // The arguments go into the shell command as given, so callers must quote paths
        // themselves.
        return testing_host::run_command(shell_quoted(QZLEX_TEST_QZCAT) + " review " + args);
    }
    static std::size_t rows(const std::string &page) {
        std::size_t n = 0;
        // The search text stops before the closing quote of the class, so "row translated" and
        // "row fuzzy diagnosed" both count.
        for (std::size_t at = page.find("<tr class=\"row"); at != std::string::npos; at = page.find("<tr class=\"row", at + 1)) ++n;
        return n;
    }
    // The row of `key`, from its <tr> to its </tr>.
    static std::string row_of(const std::string &page, int key) {
        // The closing quote is part of the search, so key 3 does not find the row of key 30. A
        // missing row gives an empty string, in which the callers' searches then fail.
        const std::size_t at = page.find("id=\"k" + std::to_string(key) + "\"");
        if (at == std::string::npos) return "";
        const std::size_t start = page.rfind("<tr", at);
        return page.substr(start, page.find("</tr>", at) - start);
    }

    fs::path dir;
    // The French catalog as it stands; tests change a copy of it.
    std::string french;
};

TEST_F(Review, ACatalogThatCheckRefusesStillGetsItsPageWithEachErrorAtItsKey) {
    std::string po = french;
    // An argument of key 24 taken twice, and key 30's entry cut short.
    po.replace(po.find("%#2s", po.find("msgstr", po.find("msgctxt \"1090:24\""))), 4, "%#1s");
    const std::size_t key30 = po.find("msgctxt \"1090:30\"");
    // The unknown keyword makes the entry unreadable, yet key 30 must still have its row among the
    // 167.
    po.replace(po.find("msgstr", key30), 6, "msgstrx");
    const std::string path = put("fr.po", po);
    const CommandResult checked = testing_host::run_command(shell_quoted(QZLEX_TEST_QZCAT) + " check " + shell_quoted(path));
    // Shows that the catalog really is refused; without this the test could pass on a valid file.
    ASSERT_EQ(checked.status, 1) << checked.err;
    const CommandResult r = review(shell_quoted(path));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows(r.out), 167u) << "a row per key of the master";
    EXPECT_NE(row_of(r.out, 24).find("<li class=\"error\">line "), std::string::npos) << row_of(r.out, 24);
    EXPECT_NE(row_of(r.out, 24).find("fr key 24: argument 2 is %#2s in English order"), std::string::npos);
    EXPECT_NE(row_of(r.out, 24).find("class=\"row translated diagnosed\""), std::string::npos);
    // The keys it could read are there, translated; nothing is invented.
    EXPECT_NE(row_of(r.out, 3).find("class=\"row translated\""), std::string::npos);
    EXPECT_EQ(r.out.find("data-figure=\"errors\">0<"), std::string::npos) << "the figures count the errors";
}

TEST_F(Review, AFileOfAnotherProjectShowsWhatItHolds) {
    const std::string path = put("messages.po",
                                 "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                 "msgctxt \"menu\"\nmsgid \"Open <file>\"\nmsgstr \"Ouvrir <fichier> & co\"\n\n"
                                 "msgid \"Quit\"\nmsgstr \"\"\n");
    const CommandResult r = review(shell_quoted(path));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("no edition &quot;messages&quot;"), std::string::npos);
    EXPECT_NE(r.out.find("Ouvrir &lt;fichier&gt; &amp; co"), std::string::npos);
    EXPECT_NE(r.out.find(">menu<"), std::string::npos);
    // The two entries match no key of the master and come as extra rows, the untranslated "Quit"
    // included. The header entry gets none.
    EXPECT_EQ(rows(r.out), 167u + 2u);
}

TEST_F(Review, ControlBytesInNamesAndTextsAreShownEscapedNeverRaw) {
    std::string po = french;
    const std::size_t key3 = po.find("msgstr", po.find("msgctxt \"1090:3\""));
    // The escape and the carriage return are written as PO escapes, so they become control bytes
    // only once the catalog is parsed. The last three bytes are U+202E itself, which reverses the
    // direction of the text after it.
    po.insert(po.find('"', key3) + 1, "\\033[2J\\r<b>\xe2\x80\xae");
    const std::string path = put("fr\x1b[2J.po", po);
    const CommandResult r = review(shell_quoted(path) + " -o " + shell_quoted((dir / "page\x1b.html").string()));
    EXPECT_EQ(r.status, 0) << r.err;
    // The message on standard error must escape the file name too, since it goes to a terminal.
    EXPECT_NE(r.err.find("page\\x1B.html"), std::string::npos) << r.err;
    const std::string page = slurp(dir / "page\x1b.html");
    EXPECT_EQ(page.find('\x1b'), std::string::npos);
    EXPECT_EQ(page.find('\r'), std::string::npos);
    EXPECT_EQ(page.find("\xe2\x80\xae"), std::string::npos);
    EXPECT_NE(page.find("fr<span class=\"esc\">\\x1B</span>[2J.po"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"esc\">\\x1B</span>[2J<span class=\"esc\">\\x0D</span>&lt;b&gt;"
                        "<span class=\"esc\">\\u{202E}</span>"),
              std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

// The page is written through a temporary renamed into place: never over
// the catalog it shows, and an unchanged page is left as it is.
TEST_F(Review, ThePageIsNeverWrittenOverAnInput) {
    const std::string path = put("fr.po", french);
    const CommandResult over = review(shell_quoted(path) + " -o " + shell_quoted(path));
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("is also an input of this run"), std::string::npos) << over.err;
    EXPECT_EQ(slurp(path), french);
    const std::string page = (dir / "fr.html").string();
    ASSERT_EQ(review(shell_quoted(path) + " -o " + shell_quoted(page)).status, 0);
    // The time is taken after the first writing and compared after a second run with the same
    // input; a rewritten page would carry a newer one.
    const auto written = fs::last_write_time(page);
    const CommandResult stdout_page = review(shell_quoted(path));
    EXPECT_EQ(stdout_page.out, slurp(page)) << "standard output and -o give the same page";
    ASSERT_EQ(review(shell_quoted(path) + " -o " + shell_quoted(page)).status, 0);
    EXPECT_EQ(fs::last_write_time(page), written);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir)) ++files;
    // The two files are the catalog and its page.
    EXPECT_EQ(files, 2u) << "no temporary left beside the page";
}

// A huge catalog: the page grows linearly with the file (a text too long to
// review is shown in part), and qzcat's memory stays a small multiple of it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool built_with_a_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports sanitizers through __has_feature. The test for it stands in an #if of its own
// because a compiler without that macro could not parse the expression.
constexpr bool built_with_a_sanitizer = true;
#else
constexpr bool built_with_a_sanitizer = false;
#endif
#else
constexpr bool built_with_a_sanitizer = false;
#endif

TEST_F(Review, AHugeCatalogGivesAPageAndMemoryLinearInIt) {
    std::string po = french;
    const std::size_t key3 = po.find("msgstr", po.find("msgctxt \"1090:3\""));
    // Eight MiB of ampersands in one text: each takes five bytes as &amp;amp; in HTML, so showing
    // them all would need 40 MiB.
    po.insert(po.find('"', key3) + 1, std::string(8 << 20, '&'));
    // Each entry takes about 105 bytes, so together they add some 10.5 MB, and their markup
    // characters need escaping as well.
    for (int i = 0; i < 100000; ++i)
        po += "\nmsgctxt \"other:" + std::to_string(i) + "\"\nmsgid \"<" + std::string(60, 'x') + ">\"\nmsgstr \"&\"\n";
    const std::string path = put("fr.po", po);
    const std::string page = (dir / "fr.html").string();
    const CommandResult r = review(shell_quoted(path) + " -o " + shell_quoted(page));
    EXPECT_EQ(r.status, 0) << r.err;
    rusage usage{};
    // For children, ru_maxrss is the largest single process waited for so far, not a sum. Linux
    // gives it in kilobytes, hence the factor of 1024 below.
    getrusage(RUSAGE_CHILDREN, &usage);
    const double file = static_cast<double>(po.size());
    const double size = static_cast<double>(fs::file_size(page));
    const double peak = static_cast<double>(usage.ru_maxrss) * 1024;
    std::printf("catalog %.1f MB, page %.1f MB (%.2f times), peak memory %.1f MB (%.2f times)\n", file / 1e6,
                size / 1e6, size / file, peak / 1e6, peak / file);
    EXPECT_LT(size, 12 * file);
    // A sanitizer's shadow memory and quarantine multiply the peak; the
    // bound holds for the program as it ships.
    if (!built_with_a_sanitizer) {
        // The fixed 64 MB covers what does not grow with the catalog; a 20 MB file may thus use up
        // to 224 MB.
        EXPECT_LT(peak, 8 * file + 64e6);
    }
    const std::string shown = slurp(page);
    EXPECT_NE(shown.find("more bytes not shown"), std::string::npos);
    // Its 100,000 entries of another project, each an error, are all rows;
    // the errors beyond the first hundred are summed up, as check does.
    EXPECT_EQ(rows(shown), 167u + 100000u);
    EXPECT_NE(shown.find("99900 more errors not shown"), std::string::npos);
}

TEST_F(Review, FuzzyAndEnglishKeysAreMarkedAndCounted) {
    std::string po = french;
    const std::size_t key3 = po.find("msgctxt \"1090:3\"");
    // The flag comment must stand directly before the entry it marks, so it goes in at the
    // msgctxt.
    po.insert(key3, "#, fuzzy\n");
    const CommandResult r = review(shell_quoted(put("fr.po", po)));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string row = row_of(r.out, 3);
    EXPECT_NE(row.find("class=\"row fuzzy diagnosed\""), std::string::npos) << row;
    // The reviewer still sees the French text, marked as not used.
    EXPECT_NE(row.find("not used: <code>Erreur CLI"), std::string::npos) << row;
    EXPECT_NE(row.find("fuzzy entry; the English text is used"), std::string::npos) << row;
    EXPECT_NE(row_of(r.out, 154).find("class=\"row design\""), std::string::npos);
    EXPECT_NE(row_of(r.out, 2).find("class=\"row choice\""), std::string::npos);
    // These figures follow the French catalog: key 3 counts as fuzzy here and no longer as
    // translated, and translating another key would change the 61.
    EXPECT_NE(r.out.find("data-figure=\"translated\">61<"), std::string::npos);
    EXPECT_NE(r.out.find("data-figure=\"fuzzy\">1<"), std::string::npos);
    EXPECT_NE(r.out.find("data-figure=\"warnings\">1<"), std::string::npos);
}

// An edition of the table with neither a module nor a catalog (a pseudo
// edition on its way in) still has its line and its page.
TEST_F(Review, AnEditionWithoutModuleOrCatalogIsListedAndShown) {
    const fs::path catalog = dir / "catalog";
    fs::create_directories(catalog);
    // The table is changed in a copy, so the catalog directory that other tests read stays as it
    // is.
    for (const char *name : {"messages.pot", "editions.txt", "fr.po"})
        fs::copy_file(fs::path(built_modules::catalog_dir()) / name, catalog / name);
    // The line is appended, so the copied table must end with a line break for it to stand alone.
    std::ofstream(catalog / "editions.txt", std::ios::app) << "xb | Pseudo | | | |\n";
    // Set in front of the command, the variable reaches that one qzcat process and leaves the
    // test's own environment alone.
    const std::string env = "QZLEX_CATALOG_DIR=" + shell_quoted(catalog.string()) + " ";
    const CommandResult index = testing_host::run_command(env + shell_quoted(QZLEX_TEST_QZCAT) + " review --all");
    EXPECT_EQ(index.status, 0) << index.err;
    EXPECT_NE(index.out.find("<a href=\"xb.html\">xb</a></td><td>Pseudo</td><td>no catalog source <em>not built</em>"),
              std::string::npos) << index.out;
    const CommandResult page = testing_host::run_command(env + shell_quoted(QZLEX_TEST_QZCAT) + " review xb");
    EXPECT_EQ(page.status, 0) << page.err;
    // With no translation at all, the page still has a row for each key of the master.
    EXPECT_EQ(rows(page.out), 167u);
    EXPECT_NE(page.out.find("the module did not load"), std::string::npos);
}

TEST_F(Review, TheIndexListsEveryEditionOfTheTable) {
    const CommandResult r = review("--all");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string &locale : built_modules::locales())
        EXPECT_NE(r.out.find("<a href=\"" + locale + ".html\">" + locale + "</a>"), std::string::npos) << locale;
    EXPECT_NE(r.out.find("<td>Japanese</td>"), std::string::npos);
}

} // namespace
