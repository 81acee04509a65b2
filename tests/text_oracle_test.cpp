// Every text of every built edition against what gettext's own tools read
// from the catalog sources. Nothing here goes through the catalog compiler:
// msgattrib drops fuzzy and obsolete entries, msgexec hands out each entry
// that is left, and the text a key must hold is its translation, or the
// master's English where the msgstr is empty or the entry was fuzzy.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalog_reader.h"
#include "gettext_reading.h"

namespace {

using gettext_reading::Entry;

// Entries by msgctxt, as gettext reads them; the header has none and is
// left out. Fails the test when the tools fail. The master is read with
// its fuzzy entries, if it had any: its msgids are the English texts.
std::map<std::string, Entry> read_with_gettext(const std::string &po, bool keep_fuzzy = false) {
    const gettext_reading::Reading r = gettext_reading::read(
        po, gettext_reading::scratch_file(::testing::TempDir(), std::filesystem::path(po).filename().string()),
        keep_fuzzy);
    EXPECT_FALSE(r.refused) << po << ": " << r.errors;
    for (const std::string &context : r.repeated) ADD_FAILURE() << po << ": msgctxt \"" << context << "\" twice";
    return r.entries;
}

std::string context_of(int key) {
    return std::to_string(MESSAGE_SET_NUMBER) + ":" + std::to_string(key);
}

// The text each key of `locale` must hold.
std::map<int, std::string> expected_texts(const std::string &locale) {
    const auto master = read_with_gettext(built_modules::catalog_dir() + "/messages.pot", true);
    std::set<std::string> contexts;
    for (const auto &[context, entry] : master) contexts.insert(context);
    std::set<std::string> wanted;
    for (int key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key) wanted.insert(context_of(key));
    EXPECT_EQ(contexts, wanted) << "the master's contexts are not the keys of the message set";

    std::map<std::string, Entry> translations;
    const std::string po = built_modules::catalog_file(locale);
    if (std::filesystem::exists(po)) translations = read_with_gettext(po);
    for (const auto &[context, entry] : translations)
        EXPECT_TRUE(master.count(context)) << po << ": msgctxt \"" << context << "\" is not in the master";

    std::map<int, std::string> texts;
    for (int key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key) {
        const auto english = master.find(context_of(key));
        const auto translated = translations.find(context_of(key));
        if (translated != translations.end() && !translated->second.msgstr.empty())
            texts[key] = translated->second.msgstr;
        else if (english != master.end())
            texts[key] = english->second.msgid;
    }
    return texts;
}

class TextOracle : public ::testing::TestWithParam<std::string> {};

TEST_P(TextOracle, EveryKeyHoldsTheTextGettextReadsFromTheCatalog) {
    const std::map<int, std::string> expected = expected_texts(GetParam());
    ASSERT_EQ(expected.size(), std::size_t{MESSAGE_KEY_COUNT});

    const testing_host::FakeHostEdition edition(GetParam());
    CatalogHandle *handle = edition.handle();
    ASSERT_NE(handle, nullptr);
    for (const auto &[key, text] : expected) {
        const char *got = nullptr;
        ASSERT_EQ(handle->get_text(handle, &got, MESSAGE_SET_NUMBER, key), STATUS_OK) << "key " << key;
        ASSERT_NE(got, nullptr) << "key " << key;
        EXPECT_EQ(std::string(got), text) << GetParam() << " key " << key;
    }
    // Beside the range, and a key whose low 16 bits name the first one.
    for (int32_t key : {FIRST_MESSAGE_KEY - 1, LAST_MESSAGE_KEY + 1, 0x10000 + FIRST_MESSAGE_KEY}) {
        const char *got = "untouched";
        EXPECT_EQ(handle->get_text(handle, &got, MESSAGE_SET_NUMBER, key), STATUS_NOT_FOUND) << "key " << key;
        EXPECT_EQ(got, nullptr) << "key " << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, TextOracle, ::testing::ValuesIn(built_modules::locales()),
                         [](const auto &param_info) { return param_info.param; });

} // namespace
