// The English master: one entry per key, msgctxt "SET:KEY", msgid the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/diagnostics.h"
#include "rules/po_file.h"

namespace qzcc {

// The extracted comment (#.) that marks a key every edition keeps in
// English; msgmerge carries it from the template into every PO file.
inline constexpr std::string_view english_everywhere_note = "English in every edition: leave msgstr empty.";

struct MasterEntry {
    int set;
    int key;
    std::string text;
    std::size_t line;
    bool english_everywhere = false;
};

struct Master {
    std::string path;
    std::string language; // the header's Language: the edition that needs no PO file
    std::vector<MasterEntry> entries; // sorted by set, then key

    const MasterEntry *find(int set, int key) const;
};

struct MasterOptions {
    // Test fixtures may hold any sets and keys, gaps and empty texts, so
    // that the runtime can be shown tables no real edition has.
    bool fixture = false;
};

// The set and key that a msgctxt names ("1090:26"), or false.
bool parse_context(std::string_view msgctxt, int &set, int &key);

// The key of the message set that an argument of `number` names: the whole
// argument a decimal number from FIRST_MESSAGE_KEY to LAST_MESSAGE_KEY.
// Otherwise nothing, and `problem` says so ("a key is a number from 1 to
// 167, found '999'"), the argument's bytes shown escaped. qzcc and qzcat
// read their arguments alike, and every one before they print anything.
std::optional<int> parse_message_key(std::string_view argument, std::string &problem);

// Reads and checks the master; every problem goes to `diags`.
Master load_master(const std::string &path, const MasterOptions &options, Diagnostics &diags);

// The same checks on a master already parsed (the fuzzers feed it bytes).
Master master_from_po(const PoFile &po, const MasterOptions &options, Diagnostics &diags);

// The checks of one English text, shared with the fuzzers.
// Problems are shown where they stand in `source` when it is given.
void check_master_text(const std::string &path, std::size_t line, int key,
                       std::string_view text, const MasterOptions &options,
                       Diagnostics &diags, const PoString *source = nullptr);

} // namespace qzcc
