// Every built edition against the editions table and the master: each
// text obeys the rules, holds only what its line in editions.txt allows, and
// the set directory is the same everywhere. The ten editions of this release
// are also held to the kind of every key in data/edition_kinds.txt; an
// edition without a line there is judged by the rules alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "catalog_reader.h"
#include "rules/edition.h"
#include "rules/edition_profile.h"
#include "rules/master.h"

namespace {

// Compares the modules of the built editions with the catalogs, the editions table, a manifest of
// key kinds and texts written out in the tests. The fixture loads one edition's texts before each
// parameterized test, and the helpers read their files anew on every call, so no state passes from
// one test to the next. The kind test joins the manifest with the fuzzy keys of the catalog; the
// other parameterized tests look at notation, characters and the answers of the loaded handle. The
// plain tests at the end pin the manifest's names and a few texts and counts.
std::set<int> key_ranges(const std::string &text) {
    std::set<int> keys;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        // A field without keys says "none". It has to be passed over here, because std::stoi
        // throws on text that holds no number.
        if (part.find("none") != std::string::npos) continue;
        const std::size_t dash = part.find('-');
        // std::stoi skips leading blanks and stops after the digits, so blanks around the numbers
        // do no harm: "3, 7 - 9" splits into "3" and " 7 - 9" and gives the keys 3, 7, 8 and 9. A
        // range includes both its ends.
        const int a = std::stoi(part.substr(0, dash));
        const int b = dash == std::string::npos ? a : std::stoi(part.substr(dash + 1));
        for (int k = a; k <= b; ++k) keys.insert(k);
    }
    return keys;
}

// The keys whose kind is not the usual one. A key in neither set is expected to be translated, and
// a key in both counts as English, because the kind test asks for that set first.
struct Manifest {
    std::set<int> english, numbered;
};

// Reads lines of three fields parted by '|': locale, English keys, numbered keys. A line such as
// "xx | 1-3, 7 | none" gives xx the English keys 1, 2, 3 and 7 and an empty numbered set. If a
// locale has two lines, the later one replaces the earlier.
std::map<std::string, Manifest> manifest() {
    std::map<std::string, Manifest> out;
    std::ifstream in(std::string(QZLEX_TEST_SOURCE_DIR) + "/data/edition_kinds.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t a = line.find('|'), b = line.find('|', a + 1);
        std::string locale = line.substr(0, a);
        // The blanks before the first '|' must go, or the locale would not equal the test
        // parameter it is looked up by.
        locale.erase(locale.find_last_not_of(' ') + 1);
        out[locale] = {key_ranges(line.substr(a + 1, b - a - 1)), key_ranges(line.substr(b + 1))};
    }
    return out;
}

// The English texts by key, taken from the master and not from the English module, so that an
// edition is judged independently of how that module was built.
std::map<int, std::string> english() {
    qzcc::Diagnostics diags;
    const qzcc::Master m = qzcc::load_master(built_modules::catalog_dir() + "/messages.pot", {}, diags);
    std::map<int, std::string> out;
    for (const auto &e : m.entries) out[e.key] = e.text;
    return out;
}

// The edition's line of editions.txt.
qzcc::EditionProfile profile_of(const std::string &locale) {
    qzcc::Diagnostics diags;
    const auto profiles = qzcc::read_profiles(built_modules::catalog_dir() + "/editions.txt", diags);
    // EXPECT and not ASSERT: a fatal assertion of GoogleTest returns without a value, which a
    // function with a result cannot do. The failure is recorded and the caller goes on.
    EXPECT_FALSE(diags.has_errors()) << diags.render();
    const qzcc::EditionProfile *profile = qzcc::find_profile(profiles, locale);
    EXPECT_NE(profile, nullptr) << "no line for " << locale << " in editions.txt";
    // The profile is returned by value, since the table it was found in ends with this function. A
    // missing line gives a default profile, so the caller has something to work with after the
    // failure above.
    return profile ? *profile : qzcc::EditionProfile{};
}

// Counts the places where the text begins. The search goes on one character further each time,
// which for a two-character mark such as "%n" counts "%n%n" as 2.
int count_of(const std::string &s, const std::string &what) {
    int n = 0;
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

// Each test instance reads its edition again in SetUp. The map goes from key to stored text; its
// size is checked before a test relies on every key being there.
class Edition : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { texts = testing_host::read_edition(GetParam()); }
    std::map<int, std::string> texts;
};

// The keys whose entry in the edition's catalog is fuzzy, as msgmerge leaves
// an entry whose English text changed: the module holds the English text
// until a translator reviews it, and the build warns of each.
std::set<int> fuzzy_keys(const std::string &locale) {
    std::set<int> out;
    const std::string path = built_modules::catalog_dir() + "/" + locale + ".po";
    // An edition without a catalog of its own has no fuzzy entries, which is not an error.
    if (!std::filesystem::exists(path)) return out;
    qzcc::Diagnostics diags;
    for (const qzcc::PoEntry &e : qzcc::read_po(path, diags).entries) {
        int set = 0, key = 0;
        // A fuzzy entry without a translation is left out. Entries whose msgctxt does not parse as
        // a set and key are left out as well.
        if (e.fuzzy && !e.msgstr().empty() && qzcc::parse_context(e.msgctxt(), set, key)) out.insert(key);
    }
    return out;
}

// Classifies each stored text against its English text and compares the kind with the expected
// one. Fuzzy keys change with every msgmerge, so they are taken from the catalog and need no edit
// of the manifest.
TEST_P(Edition, KindOfEveryKeyMatchesTheManifest) {
    const auto all = manifest();
    // The skip leaves the test, so the lookup on the next line finds its locale.
    if (!all.count(GetParam())) GTEST_SKIP() << "no line for " << GetParam() << " in data/edition_kinds.txt";
    const Manifest &m = all.at(GetParam());
    const auto en = english();
    const std::set<int> fuzzy = fuzzy_keys(GetParam());
    ASSERT_EQ(texts.size(), std::size_t{MESSAGE_KEY_COUNT});
    for (const auto &[key, text] : texts) {
        // The order of the choices matters: a key that the manifest lists as numbered but whose
        // entry is fuzzy is expected to be English, because the module then holds the English
        // text.
        const qzcc::TextKind want = m.english.count(key) || fuzzy.count(key) ? qzcc::TextKind::english
                                    : m.numbered.count(key) ? qzcc::TextKind::numbered_english
                                                            : qzcc::TextKind::translated;
        // Names are compared instead of enum values, so that a failure prints words.
        EXPECT_EQ(qzcc::kind_name(qzcc::classify(en.at(key), text)), std::string(qzcc::kind_name(want)))
            << GetParam() << " key " << key << ": " << text;
    }
}

TEST_P(Edition, EveryStoredTextObeysTheRules) {
    const qzcc::EditionProfile profile = profile_of(GetParam());
    const auto en = english();
    ASSERT_EQ(texts.size(), std::size_t{MESSAGE_KEY_COUNT});
    qzcc::Diagnostics diags;
    for (const auto &[key, text] : texts)
        qzcc::check_edition_text(profile, key, en.at(key), text, {qzlex731::hostkit::module_name(GetParam()), 0}, diags);
    EXPECT_FALSE(diags.has_errors()) << diags.render();
}

TEST_P(Edition, FixedTextsAndDirectivesHoldEverywhere) {
    const qzcc::EditionProfile profile = profile_of(GetParam());
    const auto en = english();
    for (int key : {25, 43}) EXPECT_NE(texts.at(key).find("%@*s"), std::string::npos) << key;
    EXPECT_NE(texts.at(107).find("%@ld"), std::string::npos);
    EXPECT_NE(texts.at(124).find("%*s"), std::string::npos);
    // A text of two or more arguments that is not the English text numbers them.
    if (texts.at(26) != en.at(26)) {
        // The starred directive uses up two arguments, so the string after it is number 3.
        EXPECT_NE(texts.at(26).find("%@#1*#2s"), std::string::npos);
        EXPECT_NE(texts.at(26).find("%#3s"), std::string::npos);
    }
    // The number is the second argument of these texts: the English of key 145 ends in "%s(%d)",
    // and in a numbered text its %d becomes %#2d.
    for (int key : {145, 148}) {
        if (texts.at(key) != en.at(key)) {
            EXPECT_NE(texts.at(key).find("%#2d"), std::string::npos) << key;
        }
    }
    // Key 21's two line breaks stay, unless the edition may set it on one line.
    const int breaks = count_of(texts.at(21), "%n");
    if (profile.single_line.count(21)) {
        // One line or the full layout; a text that keeps just some of the breaks fails.
        EXPECT_TRUE(breaks == 0 || breaks == count_of(en.at(21), "%n")) << texts.at(21);
    } else {
        EXPECT_EQ(breaks, count_of(en.at(21), "%n"));
    }
    for (const auto &[key, text] : texts) {
        if (!profile.break_keys.count(key)) {
            EXPECT_EQ(text.find("%w"), std::string::npos) << key;
        }
        // The bytes are read as unsigned, because the UTF-8 bytes from 0x80 up would be negative
        // in a signed char and fail the lower bound.
        for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << key;
    }
}

// Asks the loaded module itself, through its function table, with sets and keys that run past both
// ends of the valid range, negative sets among them.
TEST_P(Edition, AnswersEverySetAndKeyLikeEnglish) {
    const testing_host::FakeHostEdition edition(GetParam());
    CatalogHandle *handle = edition.handle();
    ASSERT_NE(handle, nullptr);
    // The directory is the same in every edition: the message set alone.
    for (int32_t set = -2; set <= MAX_SET_NUMBER + 2; ++set) {
        const uint32_t want = set == MESSAGE_SET_NUMBER ? STATUS_OK : STATUS_NOT_FOUND;
        ASSERT_EQ(handle->has_set(handle, set), want) << set;
        const char *text = nullptr;
        ASSERT_EQ(handle->get_text(handle, &text, set, FIRST_MESSAGE_KEY), want) << set;
    }
    for (int32_t key = FIRST_MESSAGE_KEY - 3; key <= LAST_MESSAGE_KEY + 3; ++key) {
        const char *text = nullptr;
        EXPECT_EQ(handle->get_text(handle, &text, MESSAGE_SET_NUMBER, key),
                  key >= FIRST_MESSAGE_KEY && key <= LAST_MESSAGE_KEY ? STATUS_OK : STATUS_NOT_FOUND) << key;
    }
}

// The locale becomes the end of the test name, where GoogleTest takes letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Editions, Edition, ::testing::ValuesIn(built_modules::locales()),
                         [](const auto &param_info) { return param_info.param; });

// A line of the manifest pins an edition only while the build makes it.
TEST(EditionManifest, NamesOnlyBuiltEditions) {
    const auto built = built_modules::locales();
    // The check goes one way: a built edition without a manifest line is skipped by the kind test
    // and is no failure here.
    for (const auto &[locale, kinds] : manifest())
        EXPECT_NE(std::find(built.begin(), built.end(), locale), built.end())
            << "data/edition_kinds.txt has a line for " << locale << ", which editions.txt does not build";
}

TEST(WorkedExamples, AreHeldByteForByte) {
    struct Case {
        const char *locale;
        int key;
        const char *text;
    };
    // Numbered texts put the argument number after "%#" and, in these rows, a comma before a form
    // that does not start with a letter: %31b as second argument is %#2,31b. Literals are split
    // after some hex escapes because a C++ escape takes every hex digit that follows, and the "e"
    // of "es" would be one.
    const Case cases[] = {
        {"de", 1, "%#1s table does not exist: %#2,31b.%#3,.31s"},
        {"en", 1, "%s table does not exist: %31b.%.31s"},
        {"de", 167, "%s %n %n      Rows failed         : %@ll"},
        {"fr", 26, "Unable to set isolation level to %@#1*#2s.%n %#3s."},
        {"fr", 45, "Troncature des donn\xc3\xa9" "es de caract\xc3\xa8res avant insertion/chargement sur le nom de la variable ZAL %#1,8b/colonne de table %#2,.31s"},
        {"zh", 1, "\xe2\x80\x9c%#1s\xe2\x80\x9d\xe8\xa1\xa8\xe4\xb8\x8d\xe5\xad\x98\xe5\x9c\xa8: %#2,31b.%#3,.31s"},
        {"fr", 123, "%#1s%n R\xc3\xa9sultats pour l'op\xc3\xa9ration CLI LOAD :%n %#2,@ld lignes charg\xc3\xa9" "es.%n %#3,@ld lignes ignor\xc3\xa9" "es.%n %#4,@ld lignes rejet\xc3\xa9" "es.%n %#5,@ld lignes supprim\xc3\xa9" "es en tant que doublons.%n %#6,@ld lignes valid\xc3\xa9" "es.%n"},
        {"zh", 123, "%#1s%n CLI LOAD \xe6\x93\x8d\xe4\xbd\x9c\xe7\x9a\x84\xe7\xbb\x93\xe6\x9e\x9c:%n \xe5\xb7\xb2\xe5\x8a\xa0\xe8\xbd\xbd %#2,@ld \xe8\xa1\x8c\xe3\x80\x82%n \xe5\xb7\xb2\xe8\xb7\xb3\xe8\xbf\x87 %#3,@ld \xe8\xa1\x8c\xe3\x80\x82%n \xe5\xb7\xb2\xe6\x8b\x92\xe7\xbb\x9d %#4,@ld \xe8\xa1\x8c\xe3\x80\x82%n \xe5\xb7\xb2\xe5\x88\xa0\xe9\x99\xa4 %#5,@ld \xe8\xa1\x8c\xef\xbc\x88\xe9\x87\x8d\xe5\xa4\x8d\xe8\xa1\x8c\xef\xbc\x89\xe3\x80\x82%n \xe5\xb7\xb2\xe6\x8f\x90\xe4\xba\xa4 %#6,@ld \xe8\xa1\x8c\xe3\x80\x82%n"},
        {"zh", 124, "%3z\xe5\x87\xba\xe9\x94\x99\xe7\x9a\x84\xe8\xa1\x8c\xe5\xb7\xb2\xe5\x82\xa8\xe5\xad\x98\xe5\x9c\xa8\xe5\xbc\x82\xe5\xb8\xb8\xe9\x94\x99\xe8\xaf\xaf\xe8\xa1\xa8\xe2\x80\x9c%*s\xe2\x80\x9d%w\xe4\xb8\xad\xe3\x80\x82"},
        {"pl", 167, "%s %n %n      Rows failed         : %@ll"},
        {"es", 167, "%s %n %n      Rows failed         : %@ll"},
        {"it", 167, "%s %n %n      Rows failed         : %@ll"},
        {"fr", 167, "%s %n %n      Rows failed         : %@ll"},
        {"zt", 167, "%s %n %n      Rows failed         : %@ll"},
        {"ko", 167, "%#1s %n %n      \xec\x8b\xa4\xed\x8c\xa8\xed\x95\x9c \xed\x96\x89         : %#2,@ll"},
    };
    for (const Case &c : cases) {
        const auto texts = testing_host::read_edition(c.locale);
        // An edition that this build does not make reads as an empty map and is passed over.
        if (texts.empty()) continue;
        EXPECT_EQ(texts.at(c.key), c.text) << c.locale << " key " << c.key;
    }
}

// The two texts that carry the most break marks hold exactly that many: a
// rewording that drops or adds one still passes the per-text limit.
TEST(BreakMarks, TheLongestWarningsHoldSevenEach) {
    struct Case {
        const char *locale;
        int key;
        int marks;
    };
    // Both rows name the key with the edition, since the marks are placed by each translation.
    const Case cases[] = {{"zh", 114, 7}, {"zt", 85, 7}};
    for (const Case &c : cases) {
        const auto texts = testing_host::read_edition(c.locale);
        if (texts.empty()) continue;
        EXPECT_EQ(count_of(texts.at(c.key), "%w"), c.marks) << c.locale << " key " << c.key << ": " << texts.at(c.key);
    }
}

} // namespace
