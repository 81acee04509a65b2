// The pseudo editions as built, against the English master: what makes them
// worth loading into a host under test. Every text of two or more argument
// directives is numbered and takes its arguments in another order than the
// English; every directive stands; each text is in brackets, its letters
// accented but for option words and words in capitals, and about a third
// longer. The rules every edition obeys are editions_test's; that the PO
// file is the generator's, made again, is shown here too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "catalog_reader.h"
#include "notation/directives.h"
#include "rules/edition.h"
#include "rules/edition_profile.h"
#include "rules/master.h"
#include "run_command.h"

namespace {

constexpr const char *opening_bracket = "\xe2\x9f\xa6", *closing_bracket = "\xe2\x9f\xa7";

std::map<int, qzcc::MasterEntry> master() {
    qzcc::Diagnostics diags;
    const qzcc::Master m = qzcc::load_master(built_modules::catalog_dir() + "/messages.pot", {}, diags);
    EXPECT_FALSE(diags.has_errors()) << diags.render();
    std::map<int, qzcc::MasterEntry> out;
    for (const qzcc::MasterEntry &e : m.entries) out[e.key] = e;
    return out;
}

qzcc::EditionProfile profile_of(const std::string &locale) {
    qzcc::Diagnostics diags;
    const auto profiles = qzcc::read_profiles(built_modules::catalog_dir() + "/editions.txt", diags);
    const qzcc::EditionProfile *p = qzcc::find_profile(profiles, locale);
    return p != nullptr ? *p : qzcc::EditionProfile{};
}

// The text with its directives cut out: what a host shows of it besides
// its arguments.
std::string without_directives(const std::string &text) {
    std::string out;
    std::size_t pos = 0;
    for (const qzcc::Directive &d : qzcc::parse_directives(text).directives) {
        out += text.substr(pos, d.offset - pos);
        pos = d.offset + d.length;
    }
    return out + text.substr(pos);
}

std::size_t characters(const std::string &s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The directives that take no argument, in order, as written.
std::vector<std::string> other_directives(const std::string &text) {
    std::vector<std::string> out;
    for (const qzcc::Directive &d : qzcc::parse_directives(text).directives)
        if (d.kind != qzcc::Directive::Kind::argument && d.kind != qzcc::Directive::Kind::break_mark)
            out.push_back(text.substr(d.offset, d.length));
    return out;
}

bool has_letter(const std::string &w) {
    return std::any_of(w.begin(), w.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool capital_word(const std::string &w) {
    return std::none_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

class PseudoEdition : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        texts = testing_host::read_edition(GetParam());
        english = master();
        ASSERT_EQ(texts.size(), english.size());
    }
    std::map<int, std::string> texts;
    std::map<int, qzcc::MasterEntry> english;
};

TEST_P(PseudoEdition, TakesTheArgumentsOfEveryTextOfTwoOrMoreInAnotherOrder) {
    int reordered = 0;
    for (const auto &[key, e] : english) {
        const std::vector<qzcc::Directive> want = qzcc::parse_directives(e.text).arguments();
        const std::vector<qzcc::Directive> got = qzcc::parse_directives(texts.at(key)).arguments();
        ASSERT_EQ(got.size(), want.size()) << key << ": " << texts.at(key);
        if (want.size() < 2 || e.english_everywhere) {
            for (const qzcc::Directive &d : got) EXPECT_FALSE(d.numbered) << key << ": " << texts.at(key);
            continue;
        }
        // Numbered, each number once, each with its English directive.
        std::vector<int> numbers;
        for (const qzcc::Directive &d : got) {
            ASSERT_TRUE(d.numbered) << key << ": " << texts.at(key);
            numbers.push_back(d.number);
        }
        EXPECT_FALSE(std::is_sorted(numbers.begin(), numbers.end())) << key << " keeps English order: " << texts.at(key);
        int number = 1;
        std::map<int, std::string> english_form;
        for (const qzcc::Directive &d : want) {
            english_form[number] = qzcc::numbered_form(d, number);
            number += d.argument_count();
        }
        for (const qzcc::Directive &d : got)
            EXPECT_EQ(texts.at(key).substr(d.offset, d.length), english_form[d.number]) << key << ": " << texts.at(key);
        ++reordered;
    }
    // Keys 1, 24, 26, 28, 45, 55, 72, 111, 120, 123, 127, 145, 148 and 167.
    EXPECT_EQ(reordered, 14);
}

TEST_P(PseudoEdition, KeepsEveryDirectiveBracketsAndAccentsItsWords) {
    const qzcc::EditionProfile profile = profile_of(GetParam());
    ASSERT_TRUE(profile.pseudo) << GetParam();
    for (const auto &[key, e] : english) {
        const std::string &text = texts.at(key);
        SCOPED_TRACE("key " + std::to_string(key) + ": " + text);
        if (e.english_everywhere) {
            EXPECT_EQ(text, e.text);
            continue;
        }
        EXPECT_EQ(other_directives(text), other_directives(e.text));
        // The brackets enclose the text, after a class prefix and before a
        // closing %n.
        const std::size_t open = text.find(opening_bracket), close = text.rfind(closing_bracket);
        ASSERT_NE(open, std::string::npos);
        ASSERT_NE(close, std::string::npos);
        const std::vector<qzcc::Directive> directives = qzcc::parse_directives(e.text).directives;
        const bool prefixed = !directives.empty() && directives[0].kind == qzcc::Directive::Kind::class_prefix;
        EXPECT_EQ(open, prefixed ? directives[0].length : 0u);
        EXPECT_EQ(close + 3, text.size() - (e.text.ends_with("%n") ? 2 : 0));
        // No ASCII letter is left but in option words and words in capitals,
        // which stand as in English.
        std::vector<std::string> kept_english;
        for (const qzcc::Word &w : qzcc::text_words(e.text))
            if (has_letter(w.text) && (qzcc::is_option_word(w.text) || capital_word(w.text)))
                kept_english.push_back(w.text);
        std::vector<std::string> kept;
        for (const qzcc::Word &w : qzcc::text_words(text))
            if (has_letter(w.text)) {
                EXPECT_TRUE(qzcc::is_option_word(w.text) || capital_word(w.text)) << "an unaccented word: " << w.text;
                kept.push_back(w.text);
            }
        std::sort(kept.begin(), kept.end());
        std::vector<std::string> sorted_english = kept_english;
        std::sort(sorted_english.begin(), sorted_english.end());
        EXPECT_EQ(kept, sorted_english);
        // A third longer, give or take a padding word.
        const std::size_t n = characters(without_directives(e.text)), got = characters(without_directives(text));
        EXPECT_GE(3 * got, 4 * n);
        EXPECT_LE(got, n + (n + 2) / 3 + 8);
        // Break marks in the keys that may hold them, and only there.
        EXPECT_EQ(text.find("%w") != std::string::npos, profile.break_keys.count(key) != 0);
    }
}

// The PO file the module was built from is the generator's, made from the
// master again now, and the generator says the same twice.
TEST_P(PseudoEdition, IsMadeFromTheMasterAlone) {
    const std::string out = ::testing::TempDir() + "/pseudo_" + GetParam() + ".po";
    const std::string command = testing_host::shell_quoted(QZLEX_TEST_QZCC) + " pseudo --master " +
                                testing_host::shell_quoted(built_modules::catalog_dir() + "/messages.pot") +
                                " --editions " +
                                testing_host::shell_quoted(built_modules::catalog_dir() + "/editions.txt") +
                                " --locale " + GetParam() + " --output " + testing_host::shell_quoted(out);
    auto read = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    std::filesystem::remove(out);
    const testing_host::CommandResult first = testing_host::run_command(command);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string made = read(out);
    EXPECT_EQ(made, read(built_modules::catalog_file(GetParam())));
    const auto written = std::filesystem::last_write_time(out);
    const testing_host::CommandResult second = testing_host::run_command(command);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(read(out), made);
    EXPECT_EQ(std::filesystem::last_write_time(out), written) << "an unchanged catalog was written again";
    std::filesystem::remove(out);
    EXPECT_FALSE(std::filesystem::exists(built_modules::catalog_dir() + "/" + GetParam() + ".po"))
        << "a pseudo edition has no catalog of its own in the sources";
}

INSTANTIATE_TEST_SUITE_P(Pseudo, PseudoEdition, ::testing::ValuesIn(built_modules::pseudo_locales()),
                         [](const auto &param_info) { return param_info.param; });

// The rules let a pseudo edition, and it alone, take its numbered arguments
// in another order; every other rule of the arguments still holds for it.
TEST(PseudoRules, ReorderingIsAllowedThroughThePseudoWordAlone) {
    const auto en = master();
    qzcc::EditionProfile pseudo = profile_of(built_modules::pseudo_locales().at(0));
    qzcc::EditionProfile french = profile_of("fr");
    ASSERT_TRUE(pseudo.pseudo);
    ASSERT_FALSE(french.pseudo);
    struct Case {
        int key;
        const char *text;
        const char *pseudo_error;            // null: accepted
        bool french_refuses;
    };
    const Case cases[] = {
        {24, "%#2s: Could not lock table %#1s", nullptr, true},
        {1, "%#3,.31s %#2,31b %#1s", nullptr, true},
        {26, "%#3s.%n %@#1*#2s.", nullptr, true},
        {24, "Could not lock table %#1s due to: %#2s", nullptr, false},
        {24, "%#2s: Could not lock table %#2s", "each argument is numbered once", true},
        {1, "%#3s %#2,31b %#1s", "argument 3 is %#3,.31s", true},
        {24, "%#2s: Could not lock table %s", "mixes plain and numbered forms", true},
        {26, "%#3s.%n %@#1*#3s.", "the star form numbers its two arguments A and A+1", true},
        {24, "%#2s: %#1s %#3s", "takes 3 arguments, the English text 2", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + ": " + c.text);
        qzcc::Diagnostics as_pseudo, as_french;
        qzcc::check_edition_text(pseudo, c.key, en.at(c.key).text, c.text, {"xa.po", {1, 1}}, as_pseudo);
        qzcc::check_edition_text(french, c.key, en.at(c.key).text, c.text, {"fr.po", {1, 1}}, as_french);
        if (c.pseudo_error == nullptr) EXPECT_FALSE(as_pseudo.has_errors()) << as_pseudo.render();
        else EXPECT_NE(as_pseudo.render().find(c.pseudo_error), std::string::npos) << as_pseudo.render();
        EXPECT_EQ(as_french.has_errors(), c.french_refuses) << as_french.render();
    }
}

// Only a pseudo edition is made by the generator, and only through its line.
TEST(PseudoGenerator, RefusesAReleasedEditionAndAnUnknownOne) {
    const std::string out = ::testing::TempDir() + "/pseudo_refused.po";
    for (const char *locale : {"fr", "qq"}) {
        const testing_host::CommandResult r = testing_host::run_command(
            testing_host::shell_quoted(QZLEX_TEST_QZCC) + " pseudo --master " +
            testing_host::shell_quoted(built_modules::catalog_dir() + "/messages.pot") + " --editions " +
            testing_host::shell_quoted(built_modules::catalog_dir() + "/editions.txt") + " --locale " + locale +
            " --output " + testing_host::shell_quoted(out));
        EXPECT_EQ(r.status, 1) << locale;
        EXPECT_NE(r.err.find(std::string(locale) == "fr" ? "is not a pseudo edition" : "no edition \"qq\""),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << locale;
    }
}

} // namespace
