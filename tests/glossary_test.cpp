// An edition's glossary, in the comments above its PO header, and the
// warning where a translation holds none of a term's agreed renderings:
// located, as the alignment warnings are, and never an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "built_modules.h"
#include "rules/diagnostics.h"
#include "rules/glossary.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

const std::string french_glossary = "# French edition.\n"
                                    "#\n"
                                    "# Glossary: table | tables = table\n"
                                    "# Glossary: invalid = non valide | non valides\n"
                                    "# Glossary: result set = jeu de résultats\n"
                                    "# Glossary: load = chargement -- a note\n"
                                    "# Glossary: ERROR: = ERREUR :\n"
                                    "# Glossary: describe = DESCRIBE\n"
                                    "# Glossary: cursor = 커서\n"
                                    "# Glossary exception: 12 invalid -- the sentence says it otherwise\n"
                                    "# A note for translators, not a term.\n";

std::string warnings_for(int key, const std::string &english, const std::string &text) {
    qzcc::Diagnostics diags;
    const qzcc::Glossary glossary = qzcc::parse_glossary("xx.po", french_glossary, diags);
    // Parsing must leave the diagnostics empty, because the same object collects the check's
    // warnings. A parse warning would otherwise be returned as if the pair had caused it.
    EXPECT_EQ(diags.render(), "");
    qzcc::check_glossary(glossary, "xx", key, english, text, "xx.po", 40, diags);
    EXPECT_FALSE(diags.has_errors());
    return diags.render();
}

TEST(Glossary, WarnsWhereTheTranslationHoldsNoneOfATermsRenderings) {
    struct Case {
        const char *what;
        int key;
        const char *english, *text;
        const char *warning; // null: none
    };
    // The near misses set the matching rules. "Table" at a sentence start matches the term
    // "table", but "TABLE" in capitals does not, while "ERROR:", itself written in capitals, does.
    // "non validée" does not count as "non valide", since a letter follows the rendering, yet 커서를
    // counts as 커서 with its particle. A %n between "result" and "set" keeps the English term from
    // matching, whereas a %w inside "jeu de%w résultats" does not hide the rendering.
    const Case cases[] = {
        {"term present", 1, "Error creating table: %s", "Erreur lors de la création de la table : %s", nullptr},
        {"term absent", 1, "Error creating table: %s", "Erreur lors de la création du tableau : %s",
         "xx.po:40: warning: xx key 1: the English text says \"table\", which the glossary (line 3) renders table, "
         "and the translation holds none of that"},
        {"term in capitals at the start of a sentence", 1, "Table %s not found.", "Tableau %s introuvable.",
         "says \"table\""},
        {"a second English form", 1, "No tables found.", "Aucun tableau.", "says \"tables\""},
        {"an inflected form written as an extra rendering", 1, "Invalid values: %s", "Valeurs non valides : %s",
         nullptr},
        {"a rendering in another case", 1, "Invalid value", "Non valide", nullptr},
        {"an inflection the glossary does not list", 1, "Invalid value", "Valeur non validée",
         "renders non valide or non valides"},
        {"a term inside an option word", 1, "Set BL_TABLE= or TABLE=YES.", "Définissez BL_TABLE= ou TABLE=YES.",
         nullptr},
        {"a term in capitals: an SQL keyword", 1, "Driver does not support RENAME TABLE.",
         "Le pilote ne prend pas RENAME TABLE en charge.", nullptr},
        {"a term written in capitals matches capitals", 1, "ERROR: Unable to create a pipe.",
         "Impossible de créer un canal.", "says \"ERROR:\""},
        {"a Latin rendering inside a longer word", 1, "Table: %s", "Tableau : %s", "says \"table\""},
        {"a particle after a Hangul rendering", 1, "Cannot open cursor", "커서를 열 수 없습니다", nullptr},
        {"a part of a word is no term", 1, "Unloaded tablespace", "Espace non déchargé", nullptr},
        {"a term of two words", 1, "A column in the result set", "Une colonne du résultat",
         "says \"result set\""},
        {"a term of two words split by a line", 1, "A column in the result%n set", "Une colonne%n", nullptr},
        {"a break mark inside a rendering", 1, "%2zA column in the result set", "%2zUne colonne du jeu de%w résultats",
         nullptr},
        {"a directive before the term", 1, "%2zTable in use", "%2zTableau utilisé", "says \"table\""},
        {"an exception for its key", 12, "Invalid value", "Valeur incorrecte", nullptr},
        {"an exception for another key", 13, "Invalid value", "Valeur incorrecte", "says \"invalid\""},
        {"each term once", 1, "Invalid table, invalid table", "Tableau incorrect, tableau incorrect",
         "says \"table\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = warnings_for(c.key, c.english, c.text);
        // A case with no warning needs wholly empty output. The others look for a part of it, so a
        // further warning in the same output would pass unnoticed here.
        if (c.warning == nullptr) EXPECT_EQ(out, "");
        else EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    }
    // The part match above can't show a repeat, so the lines are counted. "table" and "invalid"
    // each occur twice in the English and neither rendering is present: two lines mean one warning
    // per term, where four would mean one per occurrence.
    const std::string twice = warnings_for(1, "Invalid table, invalid table", "Tableau incorrect, tableau incorrect");
    EXPECT_EQ(std::count(twice.begin(), twice.end(), '\n'), 2) << twice;
}

TEST(Glossary, ReadsOneTermALineAndWarnsAtALineNotInTheForm) {
    struct Case {
        const char *line;
        const char *warning; // null: read
    };
    // A line that begins with "Glossary" but misses the form warns even without its colon, while a
    // note that merely contains an equals sign is passed over. An exception needs a key above 0, a
    // term and a reason after "--"; leaving out any of them warns.
    const Case cases[] = {
        {"# Glossary: connection = connexion", nullptr},
        {"# Glossary: data source | datasource = source de données | sources de données -- note", nullptr},
        {"# Glossary exception: 7 table -- the reason", nullptr},
        {"# A note: connection = connexion", nullptr}, // a note, not read
        {"# Glossary: connection connexion", "xx.po:1: warning: not a glossary line; write \"# Glossary: ENGLISH"},
        {"# Glossary: connection = ", "not a glossary line"},
        {"# Glossary:  = connexion", "not a glossary line"},
        {"# Glossary: a || b = c", "not a glossary line"},
        {"# Glossary connection = connexion", "not a glossary line"},
        {"# Glossary exception: 7 table", "xx.po:1: warning: not a glossary exception; write \"# Glossary exception: KEY"},
        {"# Glossary exception: table -- why", "not a glossary exception"},
        {"# Glossary exception: 0 table -- why", "not a glossary exception"},
        {"# Glossary exception: 7 -- why", "not a glossary exception"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        qzcc::Diagnostics diags;
        const qzcc::Glossary g = qzcc::parse_glossary("xx.po", c.line, diags);
        EXPECT_FALSE(diags.has_errors());
        if (c.warning == nullptr) EXPECT_EQ(diags.render(), "");
        else EXPECT_NE(diags.render().find(c.warning), std::string::npos) << diags.render();
    }
    qzcc::Diagnostics diags;
    // The first line ends in \r\n, and the note must still come out as "a note" with no carriage
    // return. The exception writes "Data Source" in other capitals and must still reach the term
    // "data source".
    const qzcc::Glossary g = qzcc::parse_glossary(
        "xx.po", "# Glossary: data source | datasource = source de données | sources -- a note\r\n# Glossary exception: 7 Data Source -- why", diags);
    // Stops the test here if the count is wrong, since the lines below index terms[0].
    ASSERT_EQ(g.terms.size(), 1u);
    EXPECT_EQ(g.terms[0].english, (std::vector<std::string>{"data source", "datasource"}));
    EXPECT_EQ(g.terms[0].renderings, (std::vector<std::string>{"source de données", "sources"}));
    EXPECT_EQ(g.terms[0].note, "a note");
    EXPECT_TRUE(g.excepted(7, g.terms[0]));
    EXPECT_FALSE(g.excepted(8, g.terms[0]));
    EXPECT_EQ(g.exceptions.at(0).line, 2u);
}

// Reads the file in binary, so its bytes and line ends stay as they are. A file that can't be
// opened gives an empty string, which the callers notice when their search finds nothing.
std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The real French catalog with one translation moved off its glossary: the
// build and qzcat check warn at the entry and still succeed, and a written
// exception silences them.
TEST(Glossary, TheBuildAndCheckWarnAtTheEntryAndAnExceptionSilencesThem) {
    const fs::path dir = fs::temp_directory_path() / ("qzlex-glossary-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string po = slurp(built_modules::catalog_dir() + "/fr.po");
    // The literal is split after \xa9 because the "a" of "ation" is a hex digit and would be read
    // as part of the escape.
    const std::string from = "msgstr \"Erreur lors de la cr\xc3\xa9" "ation de la table : %s\"";
    const std::size_t at = po.find(from);
    ASSERT_NE(at, std::string::npos);
    po.replace(at, from.size(), "msgstr \"Erreur lors de la cr\xc3\xa9" "ation du tableau : %s\"");
    // Newlines before the msgstr, plus one, give its line counted from 1. The replacement starts
    // at the same offset, so the count holds for the edited text.
    const std::size_t line = static_cast<std::size_t>(std::count(po.begin(), po.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    const std::string path = (dir / "fr.po").string();
    const std::string out = (dir / "tables.cpp").string();
    auto run_both = [&](const std::string &content) {
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before either command reads it.
        std::ofstream(path, std::ios::binary) << content;
        const auto built = testing_host::run_command(
            testing_host::shell_quoted(QZLEX_TEST_QZCC) + " build --master " +
            testing_host::shell_quoted(built_modules::catalog_dir() + "/messages.pot") + " --editions " +
            testing_host::shell_quoted(built_modules::catalog_dir() + "/editions.txt") + " --locale fr --po " +
            testing_host::shell_quoted(path) + " --output " + testing_host::shell_quoted(out));
        const auto checked = testing_host::run_command(testing_host::shell_quoted(QZLEX_TEST_QZCAT) + " check " +
                                                       testing_host::shell_quoted(path));
        return std::make_pair(built, checked);
    };
    // Stops before the glossary's own line number, which depends on the real catalog's header.
    const std::string warning = path + ":" + std::to_string(line) +
                                ": warning: fr key 20: the English text says \"table\", which the glossary";
    const auto [built, checked] = run_both(po);
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_TRUE(fs::exists(out));
    EXPECT_NE(built.err.find(warning), std::string::npos) << built.err;
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.err.find(warning), std::string::npos) << checked.err;

    std::string excepted = po;
    // The added line moves the entry down by one, so the old located warning would be missing even
    // if the exception did nothing. That is why the checks below look for the word "warning"
    // anywhere.
    excepted.insert(excepted.find("# Glossary: table = "), "# Glossary exception: 20 table -- a test\n");
    const auto [built2, checked2] = run_both(excepted);
    EXPECT_EQ(built2.status, 0);
    EXPECT_EQ(built2.err.find("warning"), std::string::npos) << built2.err;
    EXPECT_EQ(checked2.err.find("warning"), std::string::npos) << checked2.err;
    fs::remove_all(dir);
}

// Today's editions keep their glossaries, or write each exception with its
// reason: no edition gives a glossary warning, and every file has one.
TEST(Glossary, EveryEditionKeepsItsGlossary) {
    for (const std::string &locale : built_modules::released_locales()) {
        if (locale == "en") continue;
        SCOPED_TRACE(locale);
        const std::string path = built_modules::catalog_dir() + "/" + locale + ".po";
        const auto r = testing_host::run_command(testing_host::shell_quoted(QZLEX_TEST_QZCAT) + " check " +
                                                 testing_host::shell_quoted(path));
        EXPECT_EQ(r.status, 0) << r.err;
        // The warnings for a missing rendering, a malformed term line and a malformed exception
        // all contain this word, so one search covers the three.
        EXPECT_EQ(r.err.find("glossary"), std::string::npos) << r.err;
        // Without this, an edition with no glossary would pass the check above for want of terms.
        // The leading newline ties the match to the start of a line.
        EXPECT_NE(slurp(path).find("\n# Glossary: "), std::string::npos) << "no glossary line";
    }
}

} // namespace
