// A strict reader of gettext PO files: the subset the catalogs use (header,
// comments, flags, msgctxt/msgid/msgstr, continued strings, the standard
// escapes). Anything else is reported, never guessed at.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace qzcc {

struct PoEntry {
    std::string msgctxt;
    std::string msgid;
    std::string msgstr;
    bool has_msgctxt = false;
    bool fuzzy = false;
    std::size_t line = 0;        // first line of the entry (its first keyword)
    std::size_t msgstr_line = 0; // where a translation problem is reported
};

struct PoFile {
    std::string path;
    std::string header; // msgstr of the entry with an empty msgid and no context
    std::size_t header_line = 0;
    bool has_header = false;
    std::vector<PoEntry> entries; // in file order, header excluded
};

// Parses `text` (the content of `path`). Syntax problems go to `diags`;
// what could be read is returned either way.
PoFile parse_po(const std::string &path, const std::string &text, Diagnostics &diags);

// Reads and parses a file; a file that cannot be read is reported.
PoFile read_po(const std::string &path, Diagnostics &diags);

// The value of a header field ("Language", "Content-Type"), or "" if absent.
std::string header_field(const std::string &header, const std::string &name);

} // namespace qzcc
