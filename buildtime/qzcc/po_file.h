// A strict reader of gettext PO files: the subset the catalogs use (header,
// comments, flags, msgctxt/msgid/msgstr, continued strings, the standard
// escapes). Anything else is reported, never guessed at.
//
// Lines end at LF, CR LF or a lone CR, as gettext's own reader takes them.
// Comments belong to the entry that follows them; a comment inside an
// entry (between its first keyword and its msgstr) is an error, so that a
// flag can never land on a neighbouring entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qzcc/diagnostics.h"

namespace qzcc {

// One quoted string of a keyword or continuation line, as written, so that
// a problem found in the joined value can be shown where it stands.
struct StringPiece {
    std::size_t value_offset; // where its bytes start in the joined value
    std::size_t line;
    std::size_t column; // of the first character after the opening quote
    std::string raw;    // between the quotes, escapes as written
};

struct PoString {
    std::string value;
    Location keyword; // the msgctxt/msgid/msgstr keyword
    std::vector<StringPiece> pieces;

    // The line and column (in characters) of byte `offset` of the value;
    // the keyword where the value has no such byte.
    Location at(std::size_t offset) const;
};

struct PoEntry {
    std::string msgctxt;
    std::string msgid;
    std::string msgstr;
    bool has_msgctxt = false;
    bool fuzzy = false;
    std::vector<std::string> extracted; // the #. comment lines, without "#. "
    std::size_t line = 0;        // first line of the entry (its first keyword)
    std::size_t msgstr_line = 0; // the msgstr keyword
    PoString msgid_source, msgstr_source;
};

struct PoFile {
    std::string path;
    std::string header; // msgstr of the entry with an empty msgid and no context
    std::size_t header_line = 0;
    PoString header_source;
    bool has_header = false;
    bool unreadable = false; // reported already: nothing more is said of it
    std::vector<PoEntry> entries; // in file order, header excluded
};

// Parses `text` (the content of `path`). Syntax problems go to `diags`;
// what could be read is returned either way.
PoFile parse_po(const std::string &path, const std::string &text, Diagnostics &diags);

// Reads and parses a file; a file that cannot be read is one error that
// gives the system's reason.
PoFile read_po(const std::string &path, Diagnostics &diags);

// The largest file read as a catalog source or edition table; the real
// ones are a few hundred KiB.
inline constexpr std::size_t max_source_file_size = std::size_t{64} << 20;

// Reads a whole regular file; false with the reason ("No such file or
// directory", "is a directory", "not a regular file") in `error`.
bool read_file(const std::string &path, std::string &content, std::string &error);

// The value of a header field ("Language", "Content-Type"), or "" if
// absent; field names are matched regardless of case, as in MIME.
std::string header_field(const std::string &header, const std::string &name);

// The line ends of `text` split as the reader splits them: LF, CR LF, CR.
// Calls `line(number, text_of_line)` for each; the last line may be empty.
template <typename F> void for_each_line(const std::string &text, F line) {
    std::size_t number = 0, pos = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            line(++number, std::string_view(text).substr(pos));
            return;
        }
        line(++number, std::string_view(text).substr(pos, end - pos));
        pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

// How many lines for_each_line finds in `text`.
std::size_t count_lines(const std::string &text);

} // namespace qzcc
