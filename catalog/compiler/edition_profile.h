// What an edition may hold beyond the shared rules: its characters outside
// ASCII, the keys that may carry break marks, and its few exceptions. Read
// from catalog/editions.txt, one line per edition.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "diagnostics.h"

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

    bool allows(char32_t c) const;
    std::string allowed_description() const;
};

std::vector<EditionProfile> read_profiles(const std::string &path, Diagnostics &diags);

// The profile of `locale`, or null (reported) when editions.txt lacks it.
const EditionProfile *find_profile(const std::vector<EditionProfile> &profiles,
                                   const std::string &locale);

bool is_katakana(char32_t c);

} // namespace qzcc
