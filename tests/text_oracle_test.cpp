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

#include <unistd.h>

#include "catalog_reader.h"
#include "run_command.h"

namespace {

struct Entry {
    std::string msgid, msgstr;
};

using testing_host::shell_quoted;

// Entries by msgctxt, as gettext reads them; the header has none and is
// left out. Fails the test when the tools fail.
std::map<std::string, Entry> read_with_gettext(const std::string &po) {
    // Each edition's test runs in a process of its own, all at once.
    const std::string kept = ::testing::TempDir() + "text_oracle_" + std::to_string(::getpid()) + "_" +
                             std::filesystem::path(po).filename().string();
    // Three NUL-terminated fields per entry: msgctxt, msgid, msgstr.
    const std::string print = R"(printf '%s\000%s\000' "$MSGEXEC_MSGCTXT" "$MSGEXEC_MSGID"; cat; printf '\000')";
    const testing_host::CommandResult r = testing_host::run_command(
        shell_quoted(QZLEX_TEST_MSGATTRIB) + " --no-fuzzy --no-obsolete -o " + shell_quoted(kept) + " " +
        shell_quoted(po) + " && " + shell_quoted(QZLEX_TEST_MSGEXEC) + " -i " + shell_quoted(kept) + " sh -c " +
        shell_quoted(print));
    std::filesystem::remove(kept);
    EXPECT_EQ(r.status, 0) << po << ": " << r.err;
    std::vector<std::string> fields;
    for (std::size_t from = 0, nul; (nul = r.out.find('\0', from)) != std::string::npos; from = nul + 1)
        fields.push_back(r.out.substr(from, nul - from));
    EXPECT_EQ(fields.size() % 3, 0u) << po;
    std::map<std::string, Entry> entries;
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
        if (fields[i + 1].empty()) continue; // the header
        EXPECT_TRUE(entries.emplace(fields[i], Entry{fields[i + 1], fields[i + 2]}).second)
            << po << ": msgctxt \"" << fields[i] << "\" twice";
    }
    return entries;
}

std::string context_of(int key) {
    return std::to_string(MESSAGE_SET_NUMBER) + ":" + std::to_string(key);
}

// The text each key of `locale` must hold.
std::map<int, std::string> expected_texts(const std::string &locale) {
    const auto master = read_with_gettext(built_modules::catalog_dir() + "/messages.pot");
    std::set<std::string> contexts;
    for (const auto &[context, entry] : master) contexts.insert(context);
    std::set<std::string> wanted;
    for (int key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key) wanted.insert(context_of(key));
    EXPECT_EQ(contexts, wanted) << "the master's contexts are not the keys of the message set";

    std::map<std::string, Entry> translations;
    const std::string po = built_modules::catalog_dir() + "/" + locale + ".po";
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
