/*
 * Reads PO text line by line into entries, and keeps enough of the source to turn a byte offset in
 * a decoded string back into a line and column. parse_po feeds each line to a Reader, which
 * gathers the comments above an entry, opens the entry at its first keyword, and closes it at the
 * next comment or keyword after msgstr, or at the end of the text. Syntax errors go to the
 * diagnostics and reading carries on, so one run can report several. An entry marked as broken is
 * left out of the result. Each string is kept decoded and also as raw pieces, which PoString::at
 * walks to find a position.
 */
#include "qzcc/po_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/bounded_file.h"
#include "common/utf8.h"

namespace qzcc {
namespace {

// `none` means that no string is open, so a line that starts with a quote is an error.
enum class Keyword { none, msgctxt, msgid, msgstr };

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Characters, not bytes: a column an editor can jump to.
std::size_t characters(std::string_view s) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): a two-byte letter such as
    // C3 A9 counts once.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The escape at raw[i] (a backslash): its byte, and where it ends; an
// empty message when it is one of the escapes PO files use.
struct Escape {
    char byte = 0;
    std::size_t end = 0;
    std::string problem;
};

// Serves both the reader and PoString::at, so that decoding and locating agree on how many raw
// bytes an escape takes. When `problem` is set, the byte is not to be used.
Escape read_escape(std::string_view raw, std::size_t i) {
    Escape e;
    e.end = i + 2;
    if (i + 1 >= raw.size()) {
        e.problem = "a backslash ends the string; write \\\\ for a backslash";
        return e;
    }
    const char c = raw[i + 1];
    switch (c) {
    case 'n': e.byte = '\n'; return e;
    case 't': e.byte = '\t'; return e;
    case 'r': e.byte = '\r'; return e;
    case 'a': e.byte = '\a'; return e;
    case 'b': e.byte = '\b'; return e;
    case 'f': e.byte = '\f'; return e;
    case 'v': e.byte = '\v'; return e;
    case '\\': case '"': case '\'': case '?': e.byte = c; return e;
    case 'x': {
        unsigned value = 0;
        // At most two hexadecimal digits are taken: "\x41B" is the byte 0x41 followed by a plain
        // B.
        std::size_t k = i + 2;
        while (k < raw.size() && k < i + 4 && hex_value(raw[k]) >= 0) value = value * 16 + static_cast<unsigned>(hex_value(raw[k++]));
        if (k == i + 2) e.problem = "\\x must be followed by hexadecimal digits";
        e.byte = static_cast<char>(value);
        e.end = k;
        return e;
    }
    default: break;
    }
    if (c >= '0' && c <= '7') {
        unsigned value = 0;
        // Up to three octal digits, counted from the one after the backslash: \101 is 65, while
        // \400 is 256, does not fit in a byte and is reported.
        std::size_t k = i + 1;
        while (k < raw.size() && k < i + 4 && raw[k] >= '0' && raw[k] <= '7') value = value * 8 + static_cast<unsigned>(raw[k++] - '0');
        if (value > 0xFF) e.problem = "octal escape out of range";
        e.byte = static_cast<char>(value);
        e.end = k;
        return e;
    }
    e.problem = std::string("unknown escape sequence \\") + c;
    return e;
}

// gettext's flags: a comma-separated list after "#,".
bool has_flag(std::string_view flags, std::string_view wanted) {
    // Compares whole flags, not parts of them: " c-format, fuzzy" is cut at index 9, then " fuzzy"
    // is trimmed and matches. The last flag has no comma, so both std::min calls stop at the end.
    while (!flags.empty()) {
        const std::size_t comma = std::min(flags.find(','), flags.size());
        std::string_view flag = flags.substr(0, comma);
        while (!flag.empty() && is_blank(flag.front())) flag.remove_prefix(1);
        while (!flag.empty() && is_blank(flag.back())) flag.remove_suffix(1);
        if (flag == wanted) return true;
        flags.remove_prefix(std::min(comma + 1, flags.size()));
    }
    return false;
}

// Call line() for each line in order, then take() once. The open entry lives in entry_, and
// target_ and source_ point into it, so a copied Reader would still write into the first one.
// Comments are held in the pending_ members until an entry starts.
class Reader {
public:
    Reader(const std::string &path, Diagnostics &diags) : diags_(diags) { file_.path = path; }

    void line(std::size_t number, std::string_view text) {
        line_ = number;
        line_text_ = text;
        // The mark is reported and then skipped, so the first line is still parsed and does not
        // cause a second error.
        if (number == 1 && text.starts_with(byte_order_mark)) {
            error_at(0, "the file starts with a UTF-8 byte-order mark; save it without one (as UTF-8 without BOM)");
            text.remove_prefix(byte_order_mark.size());
        }
        std::size_t start = 0;
        while (start < text.size() && is_blank(text[start])) ++start;
        if (start == text.size()) return; // a blank line; an entry ends at its next keyword or comment
        std::string_view rest = text.substr(start);
        // A byte offset in the whole line as given, with any byte-order mark, because error_at
        // measures columns on line_text_.
        const std::size_t at = static_cast<std::size_t>(rest.data() - line_text_.data());
        if (rest.front() == '#') {
            comment(rest, at);
            return;
        }
        if (rest.front() == '"') {
            if (keyword_ == Keyword::none) {
                error_at(at, "a continued string must follow msgctxt, msgid or msgstr");
                return;
            }
            // target_ is set here: every path that makes keyword_ something other than none goes
            // through set_keyword.
            read_string(rest, at, *target_);
            return;
        }
        // The word also ends at a quote, so that msgid"x" is still recognised as msgid and gets
        // the error about the missing blank.
        std::size_t space = 0;
        while (space < rest.size() && !is_blank(rest[space]) && rest[space] != '"') ++space;
        const std::string_view word = rest.substr(0, space);
        std::size_t value_at = space;
        while (value_at < rest.size() && is_blank(rest[value_at])) ++value_at;
        if (!keyword(word, at)) return;
        if (value_at >= rest.size() || rest[value_at] != '"') {
            error_at(at, std::string(word) + " must be followed by a quoted string");
            return;
        }
        if (value_at == space) {
            error_at(at + space, "a blank must separate " + std::string(word) + " from its string");
            return;
        }
        read_string(rest.substr(value_at), at + value_at, *target_);
    }

    PoFile take() {
        // Nothing follows the last entry to close it, so it is closed here.
        finish();
        return std::move(file_);
    }

private:
    void comment(std::string_view rest, std::size_t at) {
        // Between an entry's first keyword and its msgstr a comment is refused. After msgstr it
        // closes the entry and belongs to the next one.
        if (in_entry_ && !saw_msgstr_) {
            error_at(at, "a comment inside an entry; comments and flags stand above the entry's first keyword");
            return;
        }
        if (in_entry_) finish();
        if (rest.starts_with("#~")) {
            // An obsolete entry: gone from the template. What was noted
            // above it was about it.
            pending_fuzzy_ = false;
            pending_extracted_.clear();
            return;
        }
        if (rest.starts_with("#,")) {
            // The flag is only ever set here, so several "#," lines above one entry add up.
            if (has_flag(rest.substr(2), "fuzzy")) pending_fuzzy_ = true;
        } else if (rest.starts_with("#.")) {
            std::string_view note = rest.substr(2);
            while (!note.empty() && is_blank(note.front())) note.remove_prefix(1);
            while (!note.empty() && is_blank(note.back())) note.remove_suffix(1);
            pending_extracted_.emplace_back(note);
        }
    }

    // Starts or continues an entry at a keyword; false when nothing is to
    // be read after it.
    bool keyword(std::string_view word, std::size_t at) {
        if (word == "msgctxt") {
            if (in_entry_ && !saw_msgstr_) {
                error_at(at, keyword_ == Keyword::msgctxt ? "msgctxt given twice in one entry"
                                                          : "msgctxt comes first in an entry, before its msgid");
                broken_ = true;
            }
            // Once msgstr has been seen, a new msgctxt or msgid starts the next entry, even with
            // no blank line between them.
            if (saw_msgstr_) finish();
            if (!in_entry_) start_entry();
            entry_.has_msgctxt = true;
            // No source is recorded for the context; positions can be looked up in msgid and
            // msgstr alone.
            set_keyword(Keyword::msgctxt, entry_.msgctxt, nullptr, at);
            return true;
        }
        if (word == "msgid") {
            if (saw_msgstr_) finish();
            if (!in_entry_) start_entry();
            if (saw_msgid_) {
                error_at(at, "msgid given twice in one entry");
                broken_ = true;
            }
            saw_msgid_ = true;
            // A repeated msgid starts over instead of being joined to the first; the entry is
            // already marked broken.
            entry_.msgid.clear();
            set_keyword(Keyword::msgid, entry_.msgid, &entry_.msgid_source, at);
            return true;
        }
        if (word == "msgstr") {
            if (!saw_msgid_) {
                error_at(at, "msgstr without a msgid before it");
                broken_ = true;
            }
            if (saw_msgstr_) {
                error_at(at, "msgstr given twice in one entry");
                broken_ = true;
            }
            if (!in_entry_) start_entry();
            saw_msgstr_ = true;
            entry_.msgstr_line = line_;
            entry_.msgstr.clear();
            set_keyword(Keyword::msgstr, entry_.msgstr, &entry_.msgstr_source, at);
            return true;
        }
        // Closes the open string, so lines continuing a rejected keyword are not appended to the
        // text read before it.
        keyword_ = Keyword::none;
        if (word == "msgid_plural" || word.starts_with("msgstr[")) {
            error_at(at, "plural forms are not used in these catalogs");
            if (in_entry_) broken_ = true;
            return false;
        }
        error_at(at, "unexpected text; expected a comment, a keyword or a quoted string");
        if (in_entry_) broken_ = true;
        return false;
    }

    // Call it after start_entry, which resets entry_ and would wipe the position recorded here.
    // Columns count from 1, hence the + 1.
    void set_keyword(Keyword k, std::string &target, PoString *source, std::size_t at) {
        keyword_ = k;
        target_ = &target;
        source_ = source;
        if (source != nullptr) {
            source->pieces.clear();
            source->keyword = {line_, characters(line_text_.substr(0, at)) + 1};
        }
    }

    void start_entry() {
        entry_ = PoEntry{};
        entry_.line = line_;
        entry_.fuzzy = pending_fuzzy_;
        entry_.extracted = std::move(pending_extracted_);
        pending_fuzzy_ = false;
        // A moved-from vector has no specified content, so it is emptied before the next entry's
        // comments are collected.
        pending_extracted_.clear();
        in_entry_ = true;
        broken_ = false;
    }

    // Files the open entry and resets the state; with no entry open it only resets. An entry
    // without msgctxt and with an empty msgid is the header and is kept apart from the entries,
    // while an empty msgid with a msgctxt is an ordinary entry.
    void finish() {
        if (in_entry_) {
            if (!saw_msgid_ && !broken_) {
                diags_.error(file_.path, entry_.line, "entry has no msgid");
            } else if (!saw_msgstr_ && !broken_) {
                diags_.error(file_.path, entry_.line, "entry has no msgstr");
            } else if (broken_) {
                // Reported already; what it held is not used.
            } else if (!entry_.has_msgctxt && entry_.msgid.empty()) {
                if (file_.has_header) diags_.error(file_.path, entry_.line, "second header entry");
                file_.has_header = true;
                file_.header = entry_.msgstr;
                file_.header_line = entry_.line;
                file_.header_source = std::move(entry_.msgstr_source);
                file_.header_source.value = file_.header;
            } else {
                // PoString::at checks offsets against `value`, so the decoded text is copied in
                // before the entry is moved away.
                entry_.msgid_source.value = entry_.msgid;
                entry_.msgstr_source.value = entry_.msgstr;
                file_.entries.push_back(std::move(entry_));
            }
        }
        in_entry_ = saw_msgid_ = saw_msgstr_ = broken_ = false;
        keyword_ = Keyword::none;
        target_ = nullptr;
        source_ = nullptr;
    }

    // Reads one "..." string at line column `at` (its quote) into `out`;
    // nothing but blanks may follow it.
    void read_string(std::string_view s, std::size_t at, std::string &out) {
        std::size_t i = 1;
        // Where this piece begins in the joined string: after a first piece of five bytes, the
        // next one starts at 5.
        const std::size_t start = out.size();
        // Decoded apart from `out`, so a line with an error adds neither text nor a piece.
        std::string value;
        while (i < s.size() && s[i] != '"') {
            if (s[i] != '\\') {
                value += s[i++];
                continue;
            }
            const Escape e = read_escape(s, i);
            if (!e.problem.empty()) {
                error_at(at + i, e.problem);
                broken_ = in_entry_;
                return;
            }
            value += e.byte;
            i = e.end;
        }
        if (i >= s.size()) {
            error_at(at, "string is not closed with a double quote");
            broken_ = in_entry_;
            return;
        }
        std::size_t after = i + 1;
        while (after < s.size() && is_blank(s[after])) ++after;
        if (after < s.size()) {
            error_at(at + after, "unexpected text after the closing double quote");
            broken_ = in_entry_;
            return;
        }
        // Stores the raw text between the quotes and the column just after the opening one: in
        // msgid "a" the quote is at byte 6, so the piece starts at column 8.
        if (source_ != nullptr)
            source_->pieces.push_back({start, line_, characters(line_text_.substr(0, at + 1)) + 1,
                                       std::string(s.substr(1, i - 1))});
        out += value;
    }

    void error_at(std::size_t byte_in_line, const std::string &message) {
        // An offset past the end is clamped, so the error points just behind the last character.
        const std::size_t column = characters(line_text_.substr(0, std::min(byte_in_line, line_text_.size()))) + 1;
        diags_.error(file_.path, Location{line_, column}, message);
    }

    Diagnostics &diags_;
    PoFile file_;
    PoEntry entry_;
    std::size_t line_ = 0;
    // A view of the caller's text, meant for use during the current line() call.
    std::string_view line_text_;
    Keyword keyword_ = Keyword::none;
    std::string *target_ = nullptr;
    PoString *source_ = nullptr;
    // broken_ means an error in this entry was already reported: finish() then adds no complaint
    // about missing parts and drops the entry.
    bool in_entry_ = false, saw_msgid_ = false, saw_msgstr_ = false, broken_ = false;
    bool pending_fuzzy_ = false;
    std::vector<std::string> pending_extracted_;
};

} // namespace

Location PoString::at(std::size_t offset) const {
    // Finds the last piece that starts at or before the offset. Pieces may share a start, as when
    // an empty string on the keyword line is followed by continued ones; the last of them is
    // taken, which is the one holding the text.
    auto after = std::upper_bound(pieces.begin(), pieces.end(), offset,
                                  [](std::size_t o, const StringPiece &p) { return o < p.value_offset; });
    // An empty string, or an offset at or past the end, has no byte to point to, so the keyword's
    // position is returned.
    if (after == pieces.begin() || offset >= value.size()) return keyword;
    const StringPiece &piece = *(after - 1);
    // Every escape stands for one byte, every other raw byte for itself.
    std::size_t raw = 0, bytes = piece.value_offset;
    // Steps through the raw text one decoded byte at a time. For raw text a\nb and offset 2, `raw`
    // goes 0, 1, 3, so the column is three past the piece's start.
    while (bytes < offset && raw < piece.raw.size()) {
        raw = piece.raw[raw] == '\\' ? read_escape(piece.raw, raw).end : raw + 1;
        ++bytes;
    }
    return {piece.line, piece.column + characters(std::string_view(piece.raw).substr(0, raw))};
}

PoFile parse_po(const std::string &path, const std::string &text, Diagnostics &diags) {
    // Text in another encoding would give errors on line after line; a single error and an empty
    // result marked unreadable replace them.
    if (const auto encoding = common::other_unicode_encoding(text)) {
        diags.error(path, Location{1, 1}, "the file is " + *encoding + " (it starts with a " + *encoding +
                                              " byte-order mark); save it as UTF-8 without BOM");
        PoFile unreadable;
        unreadable.path = path;
        unreadable.unreadable = true;
        return unreadable;
    }
    Reader reader(path, diags);
    for_each_line(text, [&](std::size_t number, std::string_view line) { reader.line(number, line); });
    return reader.take();
}

std::size_t count_lines(const std::string &text) {
    std::size_t n = 0;
    // Keeps the number of the last line visited, or 0 if there was none.
    for_each_line(text, [&](std::size_t number, std::string_view) { n = number; });
    return n;
}

// `content` is replaced only on success. The error holds the reason without the path, which
// callers pass to the diagnostics themselves.
bool read_file(const std::string &path, std::string &content, std::string &error) {
    common::FileReadError failure;
    auto bytes = common::read_bounded_file(path, max_source_file_size, failure);
    if (!bytes) {
        error = failure.reason + (failure.too_large ? ", not a catalog source" : "");
        return false;
    }
    content = std::move(*bytes);
    return true;
}

PoFile read_po(const std::string &path, Diagnostics &diags) {
    std::string content, why;
    if (!read_file(path, content, why)) {
        diags.error(path, 0, "cannot read: " + why);
        // The flag lets a caller tell a file that could not be read from one that has no entries.
        PoFile empty;
        empty.path = path;
        empty.unreadable = true;
        return empty;
    }
    return parse_po(path, content, diags);
}

// Looks for the first line of the form "name: value", ignoring the case of ASCII letters. Asked
// for "language", the line "Language: ja" has its colon at index 8 and gives "ja". A missing field
// and an empty one both give an empty string.
std::string header_field(const std::string &header, const std::string &name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t pos = 0;
    while (pos <= header.size()) {
        std::size_t end = header.find('\n', pos);
        if (end == std::string::npos) end = header.size();
        const std::string_view line(header.data() + pos, end - pos);
        // The size test comes first, because it keeps the index of the colon inside the line.
        if (line.size() > name.size() && line[name.size()] == ':' &&
            std::equal(name.begin(), name.end(), line.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); })) {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
            while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
            return std::string(value);
        }
        // After the last line this passes header.size() and ends the loop.
        pos = end + 1;
    }
    return {};
}

} // namespace qzcc
