// A strict reader of gettext PO files that reads every file as gettext's own
// reader (po-lex.c, po-gram-gen.y, read-catalog.c) reads it, or refuses it
// with a located error: the subset the catalogs use (header, comments,
// flags, previous strings, obsolete entries, msgctxt/msgid/msgstr,
// continued strings) with gettext's grammar and escapes. What gettext
// refuses is refused; what it would read otherwise than it looks (a comment
// that a backslash or a lone CR continues onto the next line) is refused;
// a few forms gettext takes that the catalogs never need (a keyword and its
// string without a blank between, two strings on a line, domains, plurals,
// form feeds as blanks) are refused too, never guessed at.
//
//   - Strings take gettext's escapes and no other: \n \t \r \a \b \f \v \\ \"
//     \ooo (one to three octal digits) and \x followed by every hexadecimal
//     digit that follows (the value's low byte, as gettext keeps it). \' and
//     \? and the rest are errors, as gettext makes them. An escape that gives
//     NUL (where gettext ends the string) or EOT (gettext's context separator)
//     is an error.
//   - Flags (#, and #!) are split at commas and at any white space; "range:"
//     takes the word after it, as gettext's flag reader does.
//   - Comments belong to the entry that follows them; a comment inside an
//     entry, or between its #| lines and its msgctxt or msgid, is an error.
//   - Obsolete entries (#~) are read as entries: their escapes, their
//     grammar, and their msgctxt and msgid, which no other entry, live or
//     obsolete, may repeat (gettext refuses the duplicate).
//   - Lines end at LF, CR LF or a lone CR; a comment, #~ or #| line ends at
//     LF or CR LF only, since gettext reads on past a lone CR there.
//
// Memory stays a small multiple of the file: every value is a range of the
// file's bytes, or, where escapes or continued strings made it differ from
// them, of one buffer kept beside them; an entry is a few offsets, and
// where a value's bytes stand is found again from its keyword when a
// problem is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/diagnostics.h"

namespace qzcc {

// The bytes of one catalog file, and the values read from it that are not
// the file's bytes as they stand (escapes, continued strings), kept in one
// buffer beside them. A value is named by where it starts and its size.
class PoSource {
public:
    explicit PoSource(std::string text);
    PoSource(const PoSource &) = delete;
    PoSource &operator=(const PoSource &) = delete;

    const std::string &text() const { return text_; }

    // The line and the column (in characters) of byte `offset` of the file,
    // both from 1, with lines split as the reader splits them.
    Location locate(std::size_t offset) const;

    // A value: `at` is an offset in the file, or, with kept_bit set, in the
    // kept buffer.
    static constexpr std::uint32_t kept_bit = 0x80000000u;
    std::string_view value(std::uint32_t at, std::uint32_t size) const {
        return (at & kept_bit) != 0 ? std::string_view(kept_).substr(at & ~kept_bit, size)
                                    : std::string_view(text_).substr(at, size);
    }

    // The kept buffer, which the reader appends decoded values to. It holds
    // room for as many bytes as the file has, which no values read from the
    // file can outgrow, so it never moves.
    std::string &kept() { return kept_; }

private:
    static constexpr std::size_t block_bits = 12;
    std::string text_;
    std::string kept_;
    std::vector<std::uint32_t> lines_before_block_; // line ends before each 4 KiB block
};

// Where the value of one keyword (msgctxt, msgid, msgstr) stands in the
// file, so that a problem found in the value can be shown where it is.
struct PoString {
    const PoSource *source = nullptr;
    std::uint32_t offset = 0; // of the keyword

    // The keyword's line and column; line 0 when there is no source.
    Location keyword() const;
    // The line and column (in characters) where byte `offset` of the value
    // is written in the file (the backslash of an escape); the keyword's
    // when the value has no such byte.
    Location at(std::size_t offset) const;
};

struct PoEntry {
    const PoSource *source = nullptr;
    // msgctxt, msgid and msgstr: where each value is (PoSource::value) and
    // where its keyword stands in the file.
    std::uint32_t value_at[3] = {}, value_size[3] = {}, keyword_at[3] = {};
    std::uint32_t comments_at = no_comments; // the first comment line above it
    bool has_msgctxt = false;
    bool fuzzy = false;

    static constexpr std::uint32_t no_comments = UINT32_MAX;
    enum Part { context, id, str };

    std::string_view msgctxt() const { return part(context); }
    std::string_view msgid() const { return part(id); }
    std::string_view msgstr() const { return part(str); }
    PoString msgctxt_source() const { return {source, keyword_at[context]}; }
    PoString msgid_source() const { return {source, keyword_at[id]}; }
    PoString msgstr_source() const { return {source, keyword_at[str]}; }
    // Its first keyword: msgctxt, or msgid when it has none.
    PoString first_keyword() const { return has_msgctxt ? msgctxt_source() : msgid_source(); }
    Location where() const { return first_keyword().keyword(); }
    std::uint32_t where_offset() const { return keyword_at[has_msgctxt ? context : id]; }
    std::size_t line() const { return where().line; }
    // The text of each "#." comment above it, blanks around it removed.
    std::vector<std::string_view> extracted() const;

private:
    std::string_view part(Part p) const { return source == nullptr ? std::string_view{} : source->value(value_at[p], value_size[p]); }
};

struct PoFile {
    std::string path;
    std::shared_ptr<PoSource> source; // what the views point into
    std::string_view header; // msgstr of the entry with an empty msgid and no context
    std::size_t header_line = 0;
    PoString header_source;
    bool has_header = false;
    bool unreadable = false; // reported already: nothing more is said of it
    std::vector<PoEntry> entries; // the live entries in file order, header excluded
};

// Parses `text` (the content of `path`). Syntax problems go to `diags`;
// what could be read is returned either way (an entry with a problem of
// its own is left out).
PoFile parse_po(const std::string &path, std::string text, Diagnostics &diags);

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
std::string header_field(std::string_view header, std::string_view name);

// Whether gettext reads the flags of a "#," (or "#!") comment, given what
// follows those two characters, as holding "fuzzy".
bool flags_hold_fuzzy(std::string_view flags);

// The line ends of `text` split as the reader splits them: LF, CR LF, CR.
// Calls `line(number, text_of_line)` for each; the last line may be empty.
template <typename F> void for_each_line(std::string_view text, F line) {
    std::size_t number = 0, pos = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            line(++number, text.substr(pos));
            return;
        }
        line(++number, text.substr(pos, end - pos));
        pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

// How many lines for_each_line finds in `text`.
std::size_t count_lines(std::string_view text);

} // namespace qzcc
