// The pseudo edition: a catalog made from the English master for testing
// hosts, never translated by hand. Each text stays readable as English but
// shows what a host gets wrong: every letter of a word accented, the text a
// third longer and in visible brackets (cut or overflowing texts show), its
// arguments numbered in another order than the English (a host that does
// not read the numbers prints them in the wrong places) and break marks in
// the keys where an edition may hold them. Option words, words in capitals
// (SQL keywords, names, values) and every directive stay as they are.
#pragma once

#include <string>
#include <string_view>

#include "rules/edition_profile.h"

namespace qzcc {

// The first line of every pseudo catalog qzcc writes: a failed run removes
// a stale one only when it begins with it.
inline constexpr std::string_view pseudo_catalog_marker =
    "# The pseudo edition of message set 1090, written by qzcc pseudo from the English master.";

// The pseudo text of one English text of `key`, for `profile` (its break keys).
std::string pseudo_text(const std::string &english, int key, const EditionProfile &profile);

// Writes the PO file of the pseudo edition `locale` (whose line in the
// edition table says pseudo) to `output`, only when its content changed;
// the catalog is checked by the edition rules before it is written.
int run_pseudo(const std::string &master, const std::string &editions, const std::string &locale,
               const std::string &output);

} // namespace qzcc
