// What an edition may hold beyond the shared rules: its characters outside
// ASCII, the keys that may carry break marks, and its few exceptions. Read
// from catalog/editions.txt, one line per edition.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "rules/diagnostics.h"

namespace qzcc {

struct EditionProfile {
    std::string locale;
    std::string language;
    std::set<char32_t> letters;
    bool hiragana = false, katakana = false, cjk = false, hangul = false;
    std::set<char32_t> punctuation;
    std::set<int> break_keys;
    std::set<int> single_line;        // may drop its %n line breaks
    std::set<int> translated_options; // may translate option names
    std::set<int> katakana_breaks;    // %w may also stand between two katakana
    std::string po_language;          // the PO header's Language, where it is not the locale (zt: zh_TW)
    // The pseudo edition for testing hosts: made by the build from the
    // master, never translated, installed apart from the released
    // editions; its numbered forms may take the arguments in any order.
    bool pseudo = false;
    std::size_t line = 0;             // where the table lists it

    bool allows(char32_t c) const;
    std::string allowed_description() const;
};

// Reads the edition table; every line it cannot read is a located error.
std::vector<EditionProfile> read_profiles(const std::string &path, Diagnostics &diags);

// The same on the table's content (the fuzzers feed it bytes).
std::vector<EditionProfile> parse_profiles(const std::string &path, const std::string &text,
                                           Diagnostics &diags);

// The profile of `locale`, or null when editions.txt lacks it.
const EditionProfile *find_profile(const std::vector<EditionProfile> &profiles,
                                   const std::string &locale);

bool is_katakana(char32_t c);

} // namespace qzcc
