// The English module against its master, byte for byte, and against the
// stated facts of set 1090 (counted here independently of the compiler).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "catalog_reader.h"
#include "rules/po_file.h"

namespace {

// Compares the loaded English module with the messages.pot it was built from, then checks facts
// about the texts that do not come from the catalog: directive counts, lengths, characters and
// blanks. This reader goes through the PO parser directly and rebuilds the map from key to msgid.
// The fixture reads the module once for the whole suite, and the tests share that map without
// changing it. Apart from the first, the tests judge the module's texts alone.
std::map<int, std::string> master_texts() {
    qzcc::Diagnostics diags;
    const qzcc::PoFile po = qzcc::read_po(built_modules::catalog_dir() + "/messages.pot", diags);
    EXPECT_FALSE(diags.has_errors()) << diags.render();
    // The key is the number after the colon, so "1090:85" gives 85. The copy into a std::string is
    // needed because std::stoi does not take a string view.
    std::map<int, std::string> out;
    for (const qzcc::PoEntry &e : po.entries)
        out[std::stoi(std::string(e.msgctxt().substr(e.msgctxt().find(':') + 1)))] = std::string(e.msgid());
    return out;
}

// The map is made before the first test of the suite and freed after the last one. All tests read
// the same object, so a test must not change it.
class EnglishEdition : public ::testing::Test {
protected:
    static void SetUpTestSuite() { texts = new std::map<int, std::string>(testing_host::read_edition("en")); }
    static void TearDownTestSuite() { delete texts; }
    static std::map<int, std::string> *texts;
};
std::map<int, std::string> *EnglishEdition::texts = nullptr;

// The sizes are checked first: with 167 entries on both sides and each master key found in the
// module, the module can hold no key of its own besides.
TEST_F(EnglishEdition, EveryKeyIsTheMasterTextByteForByte) {
    const auto master = master_texts();
    ASSERT_EQ(master.size(), 167u);
    ASSERT_EQ(texts->size(), 167u);
    for (const auto &[key, text] : master) EXPECT_EQ(texts->at(key), text) << "key " << key;
}

TEST_F(EnglishEdition, DirectivesAreTheFourteenFormsInTheirCounts) {
    // Longest forms first, so that %@*s is not read as something shorter.
    const std::regex directive("%(@\\*s|\\*s|[123]z|@ld|@ll|31b|8b|\\.31s|1(?![a-z])|n|d|s)");
    std::map<std::string, int> counts;
    // Percent signs are counted apart from the pattern. Each match holds exactly one and matches
    // do not overlap, so equal totals mean that no sign was left unread.
    int percents = 0;
    for (const auto &[key, text] : *texts) {
        for (char c : text) percents += c == '%';
        for (auto it = std::sregex_iterator(text.begin(), text.end(), directive); it != std::sregex_iterator(); ++it)
            ++counts[it->str()];
    }
    // The fourteen counts add up to 153, the number of percent signs expected below. A changed
    // directive in the master means changing its count here and, if one is added or dropped, the
    // total too.
    const std::map<std::string, int> expected = {
        {"%s", 88}, {"%n", 30}, {"%@ld", 12}, {"%@ll", 1}, {"%d", 3},  {"%31b", 1}, {"%8b", 1},
        {"%.31s", 2}, {"%@*s", 3}, {"%*s", 1}, {"%1z", 1}, {"%2z", 6}, {"%3z", 3}, {"%1", 1}};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(percents, 153) << "every percent sign begins one of the directives";
}

TEST_F(EnglishEdition, LengthsAndCharacters) {
    // The starting value 1000 lies above the longest text, 349 bytes, so the first text replaces
    // it. The comparisons are strict and the map runs in key order, so of two texts of equal
    // length the lower key is kept.
    std::size_t shortest = 1000, longest = 0;
    int shortest_key = 0, longest_key = 0;
    for (const auto &[key, text] : *texts) {
        for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "key " << key;
        EXPECT_NE(text.front(), ' ') << key;
        EXPECT_NE(text.back(), ' ') << key;
        if (text.size() < shortest) shortest = text.size(), shortest_key = key;
        if (text.size() > longest) longest = text.size(), longest_key = key;
    }
    EXPECT_EQ(shortest_key, 135);
    EXPECT_EQ(shortest, 5u);
    EXPECT_EQ(longest_key, 85);
    EXPECT_EQ(longest, 349u);
}

TEST_F(EnglishEdition, WorkedExamples) {
    const std::map<int, std::string> exact = {
        {1, "%s table does not exist: %31b.%.31s"},
        {4, "CLI disconnect failed: %s"},
        {145, "ERROR: Unable to create communications pipe: %s(%d)"},
        {146, "ERROR: Unable to create QZ exit event."},
        {154, "Data Set Control"},
        {157, "Connection"}, {160, "Connection"}, {163, "Connection"},
        {135, "Port:"},
        {167, "%s %n %n      Rows failed         : %@ll"},
    };
    // These rows are whole texts, while the checks after them pin fragments of longer ones. Among
    // those are oddities that must survive, such as the double blank in "Table=  and".
    for (const auto &[key, text] : exact) EXPECT_EQ(texts->at(key), text) << "key " << key;
    EXPECT_NE(texts->at(86).find("Internal error: %1 Unsupported"), std::string::npos);
    EXPECT_NE(texts->at(87).find("function %n (undefined"), std::string::npos);
    // rfind with position 0 tries the start of the text alone, so the result 0 means that the text
    // begins with this.
    EXPECT_EQ(texts->at(152).rfind("%2z The ", 0), 0u);
    EXPECT_EQ(texts->at(151).rfind("%2z%s option", 0), 0u);
    EXPECT_NE(texts->at(98).find("Table=  and"), std::string::npos);
    EXPECT_NE(texts->at(114).find("Support  for more"), std::string::npos);
    EXPECT_NE(texts->at(28).find("%s%nSQL statement: %s."), std::string::npos);
    for (int key : {111, 120, 123}) EXPECT_TRUE(texts->at(key).ends_with("%n")) << key;
}

// What the notation reference promises a host about blanks: a %n that does
// not end its text is followed by one in every key but 28, and the bare %1
// is key 86's alone, with a blank after it. The editions are held to the
// English text by the compiler; this holds the English text to the page.
TEST_F(EnglishEdition, BlanksFollowInnerLineBreaksAndTheBareOne) {
    std::vector<int> unspaced_breaks, bare_ones;
    for (const auto &[key, text] : *texts) {
        // The step of 2 passes the directive just found. A break at the very end has no character
        // after it and is not recorded.
        for (std::size_t at = text.find("%n"); at != std::string::npos; at = text.find("%n", at + 2))
            if (at + 2 < text.size() && text[at + 2] != ' ') unspaced_breaks.push_back(key);
        for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + 2)) {
            if (at + 2 < text.size() && text[at + 2] == 'z') continue;
            bare_ones.push_back(key);
            // compare takes up to three characters, so a bare %1 that ends its text fails as well.
            EXPECT_EQ(text.compare(at, 3, "%1 "), 0) << "key " << key;
        }
    }
    // A key is recorded once for each such break, so a second one within key 28 would also fail.
    EXPECT_EQ(unspaced_breaks, std::vector<int>{28});
    EXPECT_EQ(bare_ones, std::vector<int>{86});
}

} // namespace
