// The extracted comments (#.) of the English master, which msgmerge carries
// into every edition's PO file: what a translation must keep, derived from
// the English text and the edition table as xgettext derives its comments
// from the sources, so that they can never drift from the rules the
// compiler enforces. Only the "English in every edition" note is the
// maintainers' own: it marks a key, and is kept where it stands.
#pragma once

#include <string>
#include <vector>

#include "rules/edition_profile.h"
#include "rules/master.h"

namespace qzcc {

// The comment lines of one key, without "#. ", in their fixed order.
std::vector<std::string> derived_comments(const MasterEntry &entry, const std::vector<EditionProfile> &profiles);

// `qzcc comments`: with `output` empty, checks that every entry of the
// master carries exactly its derived comments and reports each that does
// not, located; else writes the master with its derived comments (every
// other byte unchanged) to `output`: the master itself, a new file, or "-".
int run_comments(const std::string &master, const std::string &editions, const std::string &output);

} // namespace qzcc
