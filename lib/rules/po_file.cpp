/*
 * Reads PO text as strictly as gettext would and yields its header and live entries, with errors
 * placed by line and column. parse_po cuts the text into lines and feeds them in order to Reader,
 * a state machine that opens an entry at its first keyword and closes it when the next one, a
 * comment or the end of the file comes. Entries hold offsets, either into the file's text or into
 * a buffer of decoded strings; PoSource owns both, so it must outlive them. Reader::take comes
 * last, because repeated entries can be found only when all have been read.
 */
#include "rules/po_file.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "common/bounded_file.h"
#include "common/utf8.h"

namespace qzcc {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// As gettext's lexer skips them between tokens.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// Characters, not bytes: a column an editor can jump to.
std::size_t characters(std::string_view s) {
    // A byte of the form 10xxxxxx continues a character and is not counted, so the two bytes C3 A9
    // make one column.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view skip_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    // Still a view into the same bytes, so a caller can subtract data() pointers to learn how much
    // was skipped, as PoString::at does.
    return s;
}

// The escape at raw[i] (a backslash), read as gettext's lexer reads it:
// its byte, where it ends, and what is wrong with it (empty if nothing).
struct Escape {
    unsigned char byte = 0;
    std::size_t end = 0;
    std::string problem;
};

Escape read_escape(std::string_view raw, std::size_t i) {
    Escape e;
    // Right for the escapes of two characters; \x and the octal ones set their own end.
    e.end = i + 2;
    if (i + 1 >= raw.size()) {
        e.problem = "a backslash ends the line inside a string, and gettext would join the next line to the string; "
                    "close the string and continue it on the next line";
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
    case '\\': case '"': e.byte = static_cast<unsigned char>(c); return e;
    case 'x': {
        // Every hexadecimal digit that follows belongs to the escape; the
        // byte is the value's low byte, as gettext stores it.
        std::size_t k = i + 2;
        // Masking at each digit keeps the low byte and cannot overflow, however many digits
        // follow: \x1234 gives 0x34, and \x41B gives 0x1B, not an A followed by a B.
        unsigned value = 0;
        while (k < raw.size() && hex_value(raw[k]) >= 0) value = (value * 16 + static_cast<unsigned>(hex_value(raw[k++]))) & 0xFF;
        if (k == i + 2) e.problem = "\\x must be followed by hexadecimal digits";
        e.byte = static_cast<unsigned char>(value);
        e.end = k;
        return e;
    }
    case '\'': case '?':
        e.problem = std::string("\\") + c + " is not an escape gettext reads (msgfmt, msgcat and msgmerge refuse the file); write " +
                    c + " as it is";
        return e;
    default: break;
    }
    if (c >= '0' && c <= '7') {
        // One to three octal digits; the low byte of the value.
        unsigned value = 0;
        // The limit of three digits makes \1018 an A (octal 101) followed by the character 8. \400
        // is 256, whose low byte is 0, and read_string then refuses it as a NUL.
        std::size_t k = i + 1;
        while (k < raw.size() && k < i + 4 && raw[k] >= '0' && raw[k] <= '7') value = value * 8 + static_cast<unsigned>(raw[k++] - '0');
        e.byte = static_cast<unsigned char>(value & 0xFF);
        e.end = k;
        return e;
    }
    e.problem = std::string("unknown escape sequence \\") + c +
                "; gettext reads only \\n \\t \\r \\a \\b \\f \\v \\\\ \\\" \\ooo and \\xhh";
    return e;
}

// The quoted string at s[0] (a double quote): calls emit(byte, index) for
// each byte of its value, with the index in `s` of what wrote it (the
// backslash of an escape). The index of the closing quote, or npos with
// the problem and where it stands.
struct StringRead {
    // Stays npos whenever reading ends early. An empty problem beside it means that emit returned
    // false, so a caller that stops the reading has to remember this itself.
    std::size_t close = std::string_view::npos;
    std::size_t problem_at = 0;
    std::string problem;
};

template <typename Emit> StringRead lex_string(std::string_view s, Emit emit) {
    StringRead r;
    // Starts behind s[0], which is taken to be the opening quote without a test; callers look at
    // it first.
    std::size_t i = 1;
    while (i < s.size() && s[i] != '"') {
        if (s[i] != '\\') {
            if (!emit(static_cast<unsigned char>(s[i]), i)) return r;
            ++i;
            continue;
        }
        Escape e = read_escape(s, i);
        if (!e.problem.empty()) {
            r.problem_at = i;
            r.problem = std::move(e.problem);
            return r;
        }
        if (!emit(e.byte, i)) return r;
        // Steps over the whole escape, so the quote of a \" never reaches the loop's condition and
        // cannot close the string.
        i = e.end;
    }
    if (i >= s.size()) {
        // problem_at keeps its 0, so the report points at the opening quote rather than at the end
        // of the line.
        r.problem = "string is not closed with a double quote";
        return r;
    }
    r.close = i;
    return r;
}

// Where the line starting at `pos` ends, and where the next one starts.
struct LineEnd {
    std::size_t end, next;
    enum class Kind { lf, crlf, cr, none } kind;
};

LineEnd line_end(std::string_view text, std::size_t pos) {
    const std::size_t end = text.find_first_of("\r\n", pos);
    // The last line has no break and gives kind none. A text that ends in a line break therefore
    // has one more line after it, an empty one.
    if (end == std::string_view::npos) return {text.size(), text.size(), LineEnd::Kind::none};
    if (text[end] == '\n') return {end, end + 1, LineEnd::Kind::lf};
    if (end + 1 < text.size() && text[end + 1] == '\n') return {end, end + 2, LineEnd::Kind::crlf};
    return {end, end + 1, LineEnd::Kind::cr};
}

// The prefix of a line of an obsolete entry or of a previous string, and
// the blanks before and after it.
std::string_view skip_prefix(std::string_view s) {
    // #~| has to be tested before #~, which it also starts with; otherwise its bar would be left
    // in front of the string. A line without a prefix loses only its blanks.
    s = skip_blanks(s);
    if (s.starts_with("#~|")) s.remove_prefix(3);
    else if (s.starts_with("#~") || s.starts_with("#|")) s.remove_prefix(2);
    return skip_blanks(s);
}

// gettext's separators of flags.
bool is_flag_separator(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The keyword whose value is being read; `between` means that no entry is open. A full entry goes
// through prev_context, prev_msgid, context, msgid and msgstr in this order, where all but the
// last two may be left out, and finish() leads back to `between`.
enum class State { between, prev_context, prev_msgid, context, msgid, msgstr };

// One keyword's value as it is read. While it is the bytes of one string
// of the file as they stand (no escape, no second string with bytes) it is
// named by those; from the first escape or second string on, it is decoded
// onto the end of the source's kept buffer.
struct Value {
    std::size_t raw_at = 0, raw_size = 0; // the one string's bytes in the file
    bool decoded = false;                 // the value is in the kept buffer instead
    std::size_t kept_from = 0;            // where it starts there
    // Offset of the keyword in the file; PoString starts from it to find any byte of the value
    // again.
    std::uint32_t keyword_at = 0;
    // The first of its strings whose own bytes are not UTF-8 (gettext reads
    // the characters of each string apart), where that is.
    std::optional<Location> cut_character;
};

// Gets the lines in order through line() and hands over the result once, through take(). state_
// tells which value is open. broken_ marks an open entry that has had an error: its values are no
// longer stored, many follow-up errors are held back, and finish() drops it. Reading recovers at
// the next keyword or comment that can start a new entry.
class Reader {
public:
    Reader(const std::string &path, std::shared_ptr<PoSource> source, Diagnostics &diags)
        : diags_(diags), source_(source.get()), kept_(source->kept()) {
        file_.path = path;
        // source_ and kept_ were bound before this move. From here on file_ keeps them alive, and
        // after take() the returned PoFile does, which matters because each entry holds a plain
        // pointer to the source.
        file_.source = std::move(source);
        // An upper bound on the live entries: one per line that starts with msgid.
        std::size_t msgids = 0;
        const std::string_view text = source_->text();
        for (std::size_t pos = 0; pos < text.size();) {
            const LineEnd end = line_end(text, pos);
            msgids += skip_blanks(text.substr(pos, end.end - pos)).starts_with("msgid");
            pos = end.next;
        }
        file_.entries.reserve(msgids);
        // Obsolete entries start with #~ and are not in this count, although keys_ takes them too;
        // it may grow beyond this.
        keys_.reserve(msgids);
    }

    // `text` comes without its line break, whose kind is passed apart, because a lone CR or an LF
    // after a backslash matters in comments. Number, offset and text are stored first, since
    // error_at computes its position from them.
    void line(std::size_t number, std::size_t offset, std::string_view text, LineEnd::Kind end) {
        line_ = number;
        line_offset_ = offset;
        line_text_ = text;
        std::size_t start = 0;
        if (number == 1 && text.starts_with(byte_order_mark)) {
            error_at(0, "the file starts with a UTF-8 byte-order mark; save it without one (as UTF-8 without BOM)");
            // The mark is reported but stepped over, so that the rest of the line is read as
            // usual.
            start = byte_order_mark.size();
        }
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
            error_at(nul, "a NUL byte, where gettext stops reading the string or comment it stands in; remove it");
            // The rest of the line is not read, so an open entry is incomplete from here on.
            // Between entries there is nothing to spoil, and the next one is read as usual.
            if (state_ != State::between) broken_ = true;
            return;
        }
        while (start < text.size() && is_blank(text[start])) ++start;
        if (start == text.size()) return; // a blank line: it ends nothing
        const std::string_view rest = text.substr(start);
        if (rest.front() == '#') {
            hash_line(rest, start, end);
            return;
        }
        tokens(rest, start, false, false);
    }

    PoFile take() {
        // finish() completes the last entry, which no later keyword closes; only then are all keys
        // there for report_duplicates to compare.
        finish();
        report_duplicates();
        return std::move(file_);
    }

private:
    // A line starting with '#': a comment, or a line of an obsolete entry
    // (#~) or of a previous string (#|, #~|).
    void hash_line(std::string_view rest, std::size_t at, LineEnd::Kind end) {
        const bool obsolete = rest.starts_with("#~");
        const bool previous = rest.starts_with("#|") || rest.starts_with("#~|");
        // After the report the line is still read as if the CR had ended it, so what follows in
        // the file is checked too.
        if (end == LineEnd::Kind::cr)
            error_at(line_text_.size(),
                     std::string(obsolete   ? "a line of an obsolete entry (#~)"
                                 : previous ? "a line of a previous string (#|)"
                                            : "a comment") +
                         " ends in a lone CR, which gettext does not take as the end of the line: it reads on to the "
                         "next line feed as part of it; end the line with LF or CR LF");
        if (!obsolete && !previous) {
            comment(rest, at, end);
            return;
        }
        // Both flags are set only for "#~|", which has three bytes. `at` grows by the same number,
        // so that columns still count from the start of the line.
        const std::size_t prefix = obsolete && previous ? 3 : 2;
        tokens(rest.substr(prefix), at + prefix, obsolete, previous);
    }

    void comment(std::string_view rest, std::size_t at, LineEnd::Kind end) {
        // Only an LF directly behind the backslash joins the lines; before a CR LF the backslash
        // is followed by the CR. back() is valid because `rest` starts with '#'.
        if (end == LineEnd::Kind::lf && rest.back() == '\\')
            error_at(at + rest.size() - 1, "a comment line ends in a backslash, which gettext reads as joining the next "
                                           "line to the comment; remove it or put a blank after it");
        // finish() sets state_ to `between`, so the two tests below do not report the same entry a
        // second time.
        if (broken_) finish(); // the entry's problem is reported; this starts the next one
        if (state_ == State::prev_context || state_ == State::prev_msgid) {
            error_at(at, "a comment between an entry's #| lines and its msgctxt or msgid; gettext refuses it: comments "
                         "and flags stand above the #| lines");
            broken_ = true;
            return;
        }
        if (state_ == State::context || state_ == State::msgid) {
            error_at(at, "a comment inside an entry; comments and flags stand above the entry's first keyword");
            broken_ = true;
            return;
        }
        // After a msgstr this closes the entry; between entries it does nothing.
        finish();
        // Only the place of the first comment line is kept; extracted() reads on from there.
        if (pending_comments_ == PoEntry::no_comments) pending_comments_ = static_cast<std::uint32_t>(line_offset_ + at);
        // Stays set until start_entry takes it, so one line with the flag is enough among several
        // flag lines above an entry.
        if (rest.size() >= 2 && (rest[1] == ',' || rest[1] == '!') && flags_hold_fuzzy(rest.substr(2))) pending_fuzzy_ = true;
    }

    // What follows the blanks of a line (or the #~ or #| of one): nothing,
    // a quoted string, or a keyword and its string.
    void tokens(std::string_view rest, std::size_t at, bool obsolete, bool previous) {
        while (!rest.empty() && is_blank(rest.front())) {
            rest.remove_prefix(1);
            ++at;
        }
        if (rest.empty()) return;
        // line() sends lines that start with '#' to hash_line, so a '#' found here stands behind a
        // #~ or #| prefix.
        if (rest.front() == '#') {
            error_at(at, std::string("a comment after ") + (obsolete ? "#~" : "#|") +
                             "; gettext reads it as a comment of the entry that follows; put comments on lines of "
                             "their own");
            if (state_ != State::between) broken_ = true;
            return;
        }
        if (rest.front() == '"') {
            continued(rest, at, obsolete, previous);
            return;
        }
        // A quote ends the word as well, so that msgid"x" is recognised as msgid and gets the
        // message about the missing blank rather than one about unexpected text.
        std::size_t space = 0;
        while (space < rest.size() && !is_blank(rest[space]) && rest[space] != '"') ++space;
        const std::string_view word = rest.substr(0, space);
        if (!keyword(word, at, obsolete, previous)) return;
        std::size_t value_at = space;
        while (value_at < rest.size() && is_blank(rest[value_at])) ++value_at;
        // keyword() has already changed the state and opened a value, so a missing string has to
        // mark the entry as broken; otherwise it would pass as an empty one.
        if (value_at >= rest.size() || rest[value_at] != '"') {
            error_at(at, std::string(word) + " must be followed by a quoted string");
            broken_ = true;
            return;
        }
        if (value_at == space) {
            error_at(at + space, "a blank must separate " + std::string(word) + " from its string");
            broken_ = true;
            return;
        }
        read_string(rest.substr(value_at), at + value_at);
    }

    // A quoted string that continues the value of the keyword before it.
    void continued(std::string_view rest, std::size_t at, bool obsolete, bool previous) {
        const bool prev_state = state_ == State::prev_context || state_ == State::prev_msgid;
        const bool value_state = state_ == State::context || state_ == State::msgid || state_ == State::msgstr;
        // A #| string may only continue a #| keyword, and any other string only one of the entry's
        // own. A plain string right after #| msgid is therefore an error and not a continuation.
        if (previous ? !prev_state : !value_state) {
            if (!broken_)
                error_at(at, previous ? "a continued #| string must follow #| msgctxt or #| msgid"
                                      : "a continued string must follow msgctxt, msgid or msgstr");
            if (state_ != State::between) broken_ = true;
            return;
        }
        if (!consistent(obsolete, at)) return;
        read_string(rest, at);
    }

    // Every line of an entry is obsolete (#~), or none is.
    bool consistent(bool obsolete, std::size_t at) {
        // obsolete_ was set by start_entry from the entry's first keyword line, and later lines
        // are held to it.
        if (obsolete == obsolete_) return true;
        if (!broken_)
            error_at(at, obsolete_ ? "a line without #~ in an obsolete entry; gettext refuses the inconsistent use of #~: "
                                     "start every line of an obsolete entry with #~"
                                   : "a #~ line in an entry that is not obsolete; gettext refuses the inconsistent use "
                                     "of #~: an entry is obsolete in all its lines or in none");
        broken_ = true;
        return false;
    }

    // A keyword line: starts or continues an entry; false when nothing is
    // to be read after the keyword.
    bool keyword(std::string_view word, std::size_t at, bool obsolete, bool previous) {
        // Fits in 32 bits because parse_po refuses a text of kept_bit bytes or more.
        const auto offset = static_cast<std::uint32_t>(line_offset_ + at);
        if (previous) {
            if (word == "msgctxt" || word == "msgid") return previous_keyword(word == "msgid", offset, at, obsolete);
            if (!broken_)
                error_at(at, word == "msgid_plural" ? std::string("plural forms are not used in these catalogs")
                                                    : "a #| line holds the previous msgctxt or msgid of the entry below it, "
                                                      "or a string that continues it; found \"" +
                                                          std::string(word) + "\"");
            if (state_ != State::between) broken_ = true;
            return false;
        }
        if (word == "msgctxt") {
            // msgctxt can only open an entry, so after an error it starts a new one whatever the
            // state; start_entry clears broken_.
            if (broken_ || state_ == State::msgstr || state_ == State::between) {
                start_entry(obsolete, offset);
            } else if (state_ == State::prev_msgid) {
                // The #| lines above have already opened this entry, so nothing is started here:
                // the previous string is checked and dropped, and the entry's own values begin.
                if (!consistent(obsolete, at)) return false;
                end_previous();
            } else {
                error_at(at, state_ == State::prev_context ? "#| msgctxt must be followed by #| msgid"
                             : state_ == State::context    ? "msgctxt given twice in one entry"
                                                           : "msgctxt comes first in an entry, before its msgid");
                broken_ = true;
                return false;
            }
            state_ = State::context;
            has_msgctxt_ = true;
            start_value(offset);
            return true;
        }
        if (word == "msgid") {
            // A msgid after a broken msgctxt stays in that entry, which is then dropped as a
            // whole. Starting a new entry here would pass it off as one without a msgctxt.
            if (state_ == State::msgstr || state_ == State::between || (broken_ && state_ != State::context)) {
                start_entry(obsolete, offset);
            } else if (state_ == State::prev_msgid || state_ == State::context) {
                if (!consistent(obsolete, at)) return false;
                if (state_ == State::prev_msgid) end_previous();
                else commit(PoEntry::context, "msgctxt");
            } else {
                error_at(at, state_ == State::prev_context ? "#| msgctxt must be followed by #| msgid"
                                                           : "msgid given twice in one entry");
                broken_ = true;
                return false;
            }
            state_ = State::msgid;
            start_value(offset);
            return true;
        }
        if (word == "msgstr") {
            if (state_ != State::msgid) {
                if (!broken_)
                    error_at(at, state_ == State::msgstr ? "msgstr given twice in one entry" : "msgstr without a msgid before it");
                if (state_ != State::between) broken_ = true;
                return false;
            }
            if (!consistent(obsolete, at)) return false;
            // Only now is the msgid known to be complete, as further strings could have continued
            // it. It has to be stored before start_value wipes value_.
            commit(PoEntry::id, "msgid");
            state_ = State::msgstr;
            start_value(offset);
            return true;
        }
        if (!broken_) {
            if (word == "msgid_plural" || word.starts_with("msgstr["))
                error_at(at, "plural forms are not used in these catalogs");
            else if (word == "domain")
                error_at(at, "domain directives are not used in these catalogs (gettext files the entries after one "
                             "under another domain)");
            else
                error_at(at, "unexpected text; expected a comment, a keyword or a quoted string");
        }
        // Stray text between entries spoils none of them; the next keyword opens an entry as
        // usual.
        if (state_ != State::between) broken_ = true;
        return false;
    }

    // The counterpart of keyword() for #| lines. The first of them already opens the entry, so the
    // comments and flags above it go to that entry; the value itself is only checked and then
    // dropped by end_previous.
    bool previous_keyword(bool msgid, std::uint32_t offset, std::size_t at, bool obsolete) {
        if (!msgid) { // #| msgctxt
            if (!(broken_ || state_ == State::msgstr || state_ == State::between)) {
                error_at(at, "#| msgctxt stands first, above the entry's msgctxt or msgid");
                broken_ = true;
                return false;
            }
            start_entry(obsolete, offset);
            state_ = State::prev_context;
        } else if (state_ == State::prev_context && !broken_) {
            if (!consistent(obsolete, at)) return false;
            end_previous();
            state_ = State::prev_msgid;
        } else if (broken_ || state_ == State::msgstr || state_ == State::between) {
            start_entry(obsolete, offset);
            state_ = State::prev_msgid;
        } else {
            error_at(at, state_ == State::prev_msgid ? "#| msgid given twice for one entry"
                                                     : "a #| line inside an entry; the #| lines stand above its msgctxt or msgid");
            broken_ = true;
            return false;
        }
        start_value(offset);
        return true;
    }

    // Ends the entry before (if any) and starts one at `at`, which takes
    // the comments and flags above it, as in gettext an obsolete entry does.
    void start_entry(bool obsolete, std::uint32_t at) {
        // Must come first: finishing the entry before still needs entry_, obsolete_ and broken_,
        // which are overwritten below.
        finish();
        entry_ = PoEntry{};
        entry_.source = source_;
        entry_.fuzzy = pending_fuzzy_;
        entry_.comments_at = pending_comments_;
        // Comments and flags serve one entry only; left set, they would pass to the next one as
        // well.
        pending_fuzzy_ = false;
        pending_comments_ = PoEntry::no_comments;
        obsolete_ = obsolete;
        has_msgctxt_ = false;
        broken_ = false;
        entry_at_ = at;
    }

    void start_value(std::uint32_t keyword_at) {
        value_ = Value{};
        // A decoded value is appended behind those of earlier values. undo and end_previous cut
        // the buffer back to this point.
        value_.kept_from = kept_.size();
        value_.keyword_at = keyword_at;
    }

    std::string_view value_bytes() const {
        // A decoded value is taken to run to the end of the buffer, so this is right only until
        // another value is appended behind it.
        return value_.decoded ? std::string_view(kept_).substr(value_.kept_from)
                              : std::string_view(source_->text()).substr(value_.raw_at, value_.raw_size);
    }

    // The value read so far becomes part `p` of the entry.
    void commit(PoEntry::Part p, const char *what) {
        // The keyword's place is stored even for a broken entry, the value only after the checks,
        // since each of them may set broken_.
        entry_.keyword_at[p] = value_.keyword_at;
        if (broken_) return;
        // The strings of obsolete entries and previous strings are checked
        // here, as gettext's tools check every string they read; the texts of
        // live entries are left to the rules, which say more.
        check_cut_character(value_bytes());
        if (obsolete_) check_utf8(value_bytes(), what);
        if (broken_) return;
        entry_.value_size[p] = static_cast<std::uint32_t>(value_bytes().size());
        // kept_bit tells the two kinds of offset apart: 5 means byte 5 of the file, 5 | kept_bit
        // means byte 5 of the kept buffer. Neither can reach the bit itself, as the file is
        // smaller than that and decoding does not lengthen it.
        entry_.value_at[p] = value_.decoded ? static_cast<std::uint32_t>(value_.kept_from) | PoSource::kept_bit
                                            : static_cast<std::uint32_t>(value_.raw_at);
    }

    void end_previous() {
        check_cut_character(value_bytes());
        if (!broken_) check_utf8(value_bytes(), "previous string");
        // No entry refers to a previous string, so its decoded bytes are given back at once.
        kept_.resize(value_.kept_from);
    }

    void check_utf8(std::string_view bytes, const char *what) {
        if (const auto bad = common::find_invalid_utf8(bytes)) {
            diags_.error(file_.path, PoString{source_, value_.keyword_at}.at(*bad),
                         std::string("invalid UTF-8 in ") + (obsolete_ ? "an obsolete entry's " : "a ") + what +
                             "; the catalogs are UTF-8, and gettext refuses the file");
            broken_ = true;
        }
    }

    void finish() {
        if (state_ == State::between) return;
        // The old state is needed below to choose the message, while state_ is reset for all
        // outcomes alike.
        const State state = state_;
        state_ = State::between;
        if (broken_) {
            // Reported already; what it held is not used.
        } else if (state != State::msgstr) {
            diags_.error(file_.path, PoString{source_, entry_at_}.keyword(),
                         state == State::context ? "entry has no msgid"
                         : state == State::msgid ? "entry has no msgstr"
                                                 : "an entry's #| lines must be followed by its msgctxt or msgid");
        } else {
            const std::size_t kept_before = value_.kept_from;
            commit(PoEntry::str, "msgstr");
            complete(kept_before);
        }
        broken_ = false;
    }

    void complete(std::size_t msgstr_kept_from) {
        entry_.has_msgctxt = has_msgctxt_;
        if (broken_) return; // the msgstr's own check found a problem
        if (obsolete_) {
            // Its msgstr is read only to be checked.
            kept_.resize(msgstr_kept_from);
            entry_.value_size[PoEntry::str] = 0;
            // Kept for its msgctxt and msgid alone, which report_duplicates compares with those of
            // live entries; it does not enter file_.entries.
            obsolete_keys_.push_back(entry_);
            // A key is an index whose top bits name the list it belongs to: obsolete_bit for
            // obsolete_keys_, header_bit for headers_, and neither for file_.entries. entry_of
            // takes it apart again.
            keys_.push_back(obsolete_bit | static_cast<std::uint32_t>(obsolete_keys_.size() - 1));
            return;
        }
        // Only an entry without a msgctxt can be the header; with one, an empty msgid makes an
        // ordinary entry.
        if (!entry_.has_msgctxt && entry_.msgid().empty()) {
            const std::string_view header = entry_.msgstr();
            if (const auto bad = common::find_invalid_utf8(header)) {
                diags_.error(file_.path, entry_.msgstr_source().at(*bad),
                             "invalid UTF-8 in the header; the catalogs are UTF-8, and gettext refuses the file");
                return;
            }
            headers_.push_back(entry_);
            keys_.push_back(header_bit | static_cast<std::uint32_t>(headers_.size() - 1));
            if (file_.has_header) return; // a second one: reported with the other repeated entries
            file_.has_header = true;
            file_.header = header;
            file_.header_line = entry_.msgid_source().keyword().line;
            file_.header_source = entry_.msgstr_source();
            return;
        }
        // The key is the index the entry is about to get, so the size has to be read before the
        // push.
        keys_.push_back(static_cast<std::uint32_t>(file_.entries.size()));
        file_.entries.push_back(entry_);
    }

    // Reads one "..." string at line byte `at` (its quote) onto the value;
    // nothing but blanks may follow it.
    void read_string(std::string_view s, std::size_t at) {
        // This and was_decoded are what undo needs to put the value back as it stood before this
        // string.
        const std::size_t before = kept_.size();
        const bool was_decoded = value_.decoded;
        const std::size_t file_at = line_offset_ + at + 1; // its first byte's
        std::size_t raw = 0;                               // bytes of it read as they stand
        bool bad_byte = false;
        const StringRead r = lex_string(s, [&](unsigned char byte, std::size_t i) {
            // s[i] is a backslash only when the byte comes from an escape, so the NUL test catches
            // \0 and \x00; a plain NUL was already refused by line(). U+0004 is refused in both
            // spellings.
            if (byte == 0x04 || (byte == 0 && s[i] == '\\')) {
                error_at(at + i, byte == 0 ? "this escape gives a NUL byte, where gettext ends the string; remove it"
                                           : "the control character U+0004 (EOT), which gettext refuses in any string "
                                             "(it separates the msgctxt from the msgid in compiled catalogs)");
                bad_byte = true;
                return false;
            }
            // The strings of a broken entry are still read, so that faults in their spelling are
            // reported, but nothing is stored.
            if (broken_) return true;
            // With "ab\n" the first two bytes only raise `raw` to 2; at the escape "ab" is copied
            // from `s` and the line feed follows it. With "ab" and then "cd", the copy happens at
            // the c: "ab" comes from the file through raw_at, and nothing yet from `s`.
            if (!value_.decoded && (s[i] == '\\' || value_.raw_size != 0)) {
                // An escape, or a second string with bytes: from here on the
                // value is not the file's bytes as they stand.
                kept_.append(source_->text(), value_.raw_at, value_.raw_size);
                kept_.append(s.substr(1, raw));
                value_.decoded = true;
            }
            if (value_.decoded) kept_ += static_cast<char>(byte);
            else ++raw;
            return true;
        });
        auto undo = [&] {
            // If this string caused the switch to decoding, all since kept_from goes, as raw_at
            // still names the earlier bytes in the file. Otherwise only what this string added is
            // cut off.
            kept_.resize(was_decoded ? before : value_.kept_from);
            value_.decoded = was_decoded;
            broken_ = true;
        };
        if (bad_byte || r.close == std::string_view::npos) {
            // A bad byte was reported in the callback, and r.problem is empty then.
            if (!bad_byte) error_at(at + r.problem_at, r.problem);
            undo();
            return;
        }
        std::size_t after = r.close + 1;
        while (after < s.size() && is_blank(s[after])) ++after;
        if (after < s.size()) {
            error_at(at + after, "unexpected text after the closing double quote");
            undo();
            return;
        }
        // An empty string leaves raw_size at 0, so the common layout of "" on the keyword's line
        // and one plain string below it still needs no copy.
        if (!value_.decoded && raw != 0) {
            value_.raw_at = file_at;
            value_.raw_size = raw;
        }
        // Looks at this string alone, as written, and notes the first such place in the value.
        // Whether it is an error is settled in check_cut_character, once the whole value is there.
        if (const auto bad = common::find_invalid_utf8(s.substr(1, r.close - 1)); bad && !value_.cut_character)
            value_.cut_character = location_in_line(at + 1 + *bad);
    }

    // A character whose bytes stand in two strings makes a value that is
    // UTF-8 of strings that are not; gettext refuses it. (A value that is no
    // UTF-8 either is reported by the checks of the value.)
    void check_cut_character(std::string_view bytes) {
        // With C3 at the end of one string and A9 at the start of the next, neither is valid alone
        // but the joined value is, and that is the case reported here.
        if (!value_.cut_character || broken_ || common::find_invalid_utf8(bytes)) return;
        diags_.error(file_.path, *value_.cut_character,
                     "a character cut in two by the end of a string; gettext reads the characters of each string "
                     "apart and refuses the file: keep each character whole in one string");
        broken_ = true;
    }

    // gettext refuses a file in which two entries, live or obsolete, or two
    // headers, have the same msgctxt (or none) and msgid.
    static constexpr std::uint32_t obsolete_bit = 0x80000000u, header_bit = 0x40000000u;

    // The reference is good only while its list does not grow; report_duplicates calls this after
    // the last entry has been added.
    const PoEntry &entry_of(std::uint32_t key) const {
        if (key & obsolete_bit) return obsolete_keys_[key & ~obsolete_bit];
        if (key & header_bit) return headers_[key & ~header_bit];
        return file_.entries[key];
    }

    void report_duplicates() {
        struct Order {
            const Reader &r;
            static auto view(const PoEntry &e) {
                // The flag comes first so that an entry without a msgctxt stays different from one
                // whose msgctxt is empty.
                return std::make_tuple(e.has_msgctxt, e.has_msgctxt ? e.msgctxt() : std::string_view{}, e.msgid());
            }
            bool operator()(std::uint32_t a, std::uint32_t b) const {
                const PoEntry &x = r.entry_of(a), &y = r.entry_of(b);
                const auto vx = view(x), vy = view(y);
                if (vx != vy) return vx < vy;
                // Among equal entries the place in the file decides, so a run starts with the
                // earliest one, whichever list holds it.
                return x.where_offset() < y.where_offset();
            }
        };
        std::sort(keys_.begin(), keys_.end(), Order{*this});
        struct Repeated {
            std::uint32_t at, first;
            bool header;
        };
        std::vector<Repeated> repeated;
        std::vector<std::uint32_t> dropped; // live entries left out
        for (std::size_t run = 0; run < keys_.size();) {
            std::size_t end = run + 1;
            const PoEntry &first = entry_of(keys_[run]);
            while (end < keys_.size() && Order::view(entry_of(keys_[end])) == Order::view(first)) ++end;
            for (std::size_t j = run + 1; j < end; ++j) {
                const PoEntry &e = entry_of(keys_[j]);
                repeated.push_back({e.where_offset(), first.where_offset(), !e.has_msgctxt && e.msgid().empty()});
                // Without a list bit the key is itself the index in file_.entries. A live entry is
                // also dropped when the first of its run is an obsolete one.
                if (!(keys_[j] & (obsolete_bit | header_bit))) dropped.push_back(keys_[j]);
            }
            run = end;
        }
        std::vector<std::uint32_t>().swap(keys_);
        // The keys were sorted by text; this puts the reports back into the order of the file.
        std::sort(repeated.begin(), repeated.end(), [](const Repeated &a, const Repeated &b) { return a.at < b.at; });
        for (const Repeated &r : repeated) {
            const std::string first = std::to_string(source_->locate(r.first).line);
            diags_.error(file_.path, source_->locate(r.at),
                         r.header ? "a second header entry (msgid \"\" without msgctxt; the first is at line " + first +
                                        "); gettext refuses the file: keep one"
                                  : "this entry repeats the msgctxt and msgid of the entry at line " + first +
                                        " (obsolete entries included); gettext refuses the file: keep one");
        }
        if (dropped.empty()) return;
        std::sort(dropped.begin(), dropped.end());
        // With the dropped indexes in ascending order one pass is enough. If 1 and 3 of five
        // entries go, entry 2 moves to place 1 and entry 4 to place 2, and the size becomes 3.
        std::size_t next = 0, kept = 0;
        for (std::size_t i = 0; i < file_.entries.size(); ++i) {
            if (next < dropped.size() && dropped[next] == i) {
                ++next;
                continue;
            }
            file_.entries[kept++] = file_.entries[i];
        }
        file_.entries.resize(kept);
    }

    Location location_in_line(std::size_t byte_in_line) const {
        // Columns count characters from 1. A position past the end of the line is taken as its
        // end.
        return {line_, characters(line_text_.substr(0, std::min(byte_in_line, line_text_.size()))) + 1};
    }

    void error_at(std::size_t byte_in_line, const std::string &message) {
        diags_.error(file_.path, location_in_line(byte_in_line), message);
    }

    Diagnostics &diags_;
    PoFile file_;
    PoSource *source_;
    // The source's buffer for decoded values. Entries point into it by offset, so it may only be
    // extended or cut at its end.
    std::string &kept_;
    std::size_t line_ = 0, line_offset_ = 0;
    std::string_view line_text_;

    State state_ = State::between;
    // These describe the open entry and are set afresh by start_entry; finish() clears broken_ as
    // well.
    bool obsolete_ = false, broken_ = false, has_msgctxt_ = false;
    PoEntry entry_;
    Value value_;
    // Where the entry's first keyword stands, a #| one included; an entry that breaks off is
    // reported there.
    std::uint32_t entry_at_ = 0;
    bool pending_fuzzy_ = false;
    std::uint32_t pending_comments_ = PoEntry::no_comments;

    // Entries that do not go into file_.entries; they are held here only so that report_duplicates
    // can compare them.
    std::vector<PoEntry> obsolete_keys_, headers_;
    std::vector<std::uint32_t> keys_;
};

} // namespace

PoSource::PoSource(std::string text) : text_(std::move(text)) {
    // Room for every value read from the file: decoding never makes a
    // string longer than it is written, so the buffer never moves.
    kept_.reserve(text_.size());
    // The extra block gives an offset equal to the size of the text, the end of the file, a block
    // of its own to look in.
    const std::size_t blocks = (text_.size() >> block_bits) + 1;
    lines_before_block_.reserve(blocks);
    std::uint32_t ends = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if ((i & ((std::size_t{1} << block_bits) - 1)) == 0) lines_before_block_.push_back(ends);
        const char c = text_[i];
        // In a CR LF only the LF counts, so the pair is one line end; a lone CR counts by itself.
        if (c == '\n' || (c == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'))) ++ends;
    }
    // When the size is a multiple of the block size, zero included, the loop does not reach the
    // first byte of the last block, so its count is added here.
    if (lines_before_block_.size() < blocks) lines_before_block_.push_back(ends);
}

Location PoSource::locate(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    const std::size_t block = offset >> block_bits;
    // Takes the count stored for the block and scans only from the block's start to the offset.
    // The scan must count line ends by the constructor's rule, or line numbers would jump where
    // one block meets the next.
    std::size_t line = lines_before_block_[std::min(block, lines_before_block_.size() - 1)] + 1;
    for (std::size_t i = block << block_bits; i < offset; ++i) {
        const char c = text_[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'))) ++line;
    }
    std::size_t start = offset;
    while (start > 0 && text_[start - 1] != '\n' && text_[start - 1] != '\r') --start;
    return {line, characters(std::string_view(text_).substr(start, offset - start)) + 1};
}

Location PoString::keyword() const {
    if (source == nullptr) return {};
    return source->locate(offset);
}

Location PoString::at(std::size_t target) const {
    if (source == nullptr) return {};
    const std::string_view text = source->text();
    // Past the keyword to its string, then string by string, line by line.
    std::size_t pos = offset;
    while (pos < text.size() && !is_blank(text[pos]) && text[pos] != '"' && text[pos] != '\r' && text[pos] != '\n') ++pos;
    // Counts the decoded bytes over all strings of the value. For "a\nb", target 1 gives the place
    // of the backslash and target 2 that of the b.
    std::size_t count = 0;
    std::optional<Location> found;
    for (bool first = true;; first = false) {
        const LineEnd end = line_end(text, pos);
        std::string_view line = text.substr(pos, end.end - pos);
        // On the first line `pos` already stands behind the keyword and its prefix; each later
        // line may bring a prefix of its own.
        const std::string_view rest = first ? skip_blanks(line) : skip_prefix(line);
        if (rest.empty()) {
            if (end.kind == LineEnd::Kind::none) break;
            pos = end.next;
            continue; // a blank line inside the value
        }
        if (rest.front() != '"') break;
        const std::size_t quote = pos + static_cast<std::size_t>(rest.data() - line.data());
        const StringRead r = lex_string(rest, [&](unsigned char, std::size_t i) {
            if (count++ != target) return true;
            found = source->locate(quote + i);
            return false;
        });
        // Has to be tested before r.close, which is npos as well when the callback stopped at the
        // target.
        if (found) return *found;
        if (r.close == std::string_view::npos || end.kind == LineEnd::Kind::none) break;
        pos = end.next;
    }
    // A target at or past the end of the value, or one behind a faulty string, falls back to the
    // keyword.
    return keyword();
}

std::vector<std::string_view> PoEntry::extracted() const {
    std::vector<std::string_view> out;
    if (source == nullptr || comments_at == no_comments) return out;
    const std::string_view text = source->text();
    // Goes down from the entry's first comment line to the first line that is no plain comment: a
    // keyword, or a #~ or #| line. Blank lines in between do not end the block.
    for (std::size_t pos = comments_at; pos < text.size();) {
        const LineEnd end = line_end(text, pos);
        const std::string_view line = skip_blanks(text.substr(pos, end.end - pos));
        if (!line.empty()) {
            if (line.front() != '#' || line.starts_with("#~") || line.starts_with("#|")) break;
            if (line.starts_with("#.")) {
                std::string_view note = skip_blanks(line.substr(2));
                while (!note.empty() && is_blank(note.back())) note.remove_suffix(1);
                // A view into the source's text, valid as long as the source is.
                out.push_back(note);
            }
        }
        if (end.kind == LineEnd::Kind::none) break;
        pos = end.next;
    }
    return out;
}

bool flags_hold_fuzzy(std::string_view s) {
    // As gettext's po_parse_comment_special splits them.
    auto next_word = [&]() {
        while (!s.empty() && is_flag_separator(s.front())) s.remove_prefix(1);
        std::size_t n = 0;
        while (n < s.size() && !is_flag_separator(s[n])) ++n;
        const std::string_view word = s.substr(0, n);
        s.remove_prefix(n);
        return word;
    };
    // Each call of next_word removes at least one character while any are left, so the loop ends;
    // separators at the end give an empty word, which matches nothing.
    while (!s.empty()) {
        const std::string_view word = next_word();
        if (word == "fuzzy") return true;
        if (word == "range:") next_word(); // "range: MIN..MAX", whatever the word after it holds
    }
    return false;
}

PoFile parse_po(const std::string &path, std::string text, Diagnostics &diags) {
    if (const auto encoding = common::other_unicode_encoding(text)) {
        diags.error(path, Location{1, 1}, "the file is " + *encoding + " (it starts with a " + *encoding +
                                              " byte-order mark); save it as UTF-8 without BOM");
        PoFile unreadable;
        unreadable.path = path;
        // Tells an unread file from an empty one; master_from_po, for one, then leaves out its
        // report of missing keys.
        unreadable.unreadable = true;
        return unreadable;
    }
    // Offsets are stored in 32 bits with kept_bit as a marker, so each position in the text has to
    // stay below that bit.
    if (text.size() >= PoSource::kept_bit) {
        diags.error(path, Location{1, 1}, "larger than 2 GiB, not a catalog source");
        PoFile unreadable;
        unreadable.path = path;
        unreadable.unreadable = true;
        return unreadable;
    }
    auto source = std::make_shared<PoSource>(std::move(text));
    const std::string_view all = source->text();
    Reader reader(path, source, diags);
    std::size_t number = 0;
    for (std::size_t pos = 0;;) {
        const LineEnd end = line_end(all, pos);
        reader.line(++number, pos, all.substr(pos, end.end - pos), end.kind);
        // The loop ends at the line without a break and not at a position, so even an empty text
        // gives the reader one line.
        if (end.kind == LineEnd::Kind::none) break;
        pos = end.next;
    }
    return reader.take();
}

std::size_t count_lines(std::string_view text) {
    std::size_t n = 0;
    // The number of the last line visited is the count, and stays 0 if there was none.
    for_each_line(text, [&](std::size_t number, std::string_view) { n = number; });
    return n;
}

bool read_file(const std::string &path, std::string &content, std::string &error) {
    common::FileReadError failure;
    auto bytes = common::read_bounded_file(path, max_source_file_size, failure);
    if (!bytes) {
        // `error` is written only on failure and `content` only on success, so the caller's other
        // string stays as it was.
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
        PoFile empty;
        empty.path = path;
        empty.unreadable = true;
        return empty;
    }
    return parse_po(path, std::move(content), diags);
}

// Gives the value of the first line with this name, in any ASCII case and without blanks around
// it: "language: fr " asked for as "Language" gives "fr". A missing field and an empty one both
// give an empty string.
std::string header_field(std::string_view header, std::string_view name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t pos = 0;
    // A `pos` equal to the size stands for an empty last line; the step to end + 1 then passes the
    // size and ends the loop.
    while (pos <= header.size()) {
        std::size_t end = header.find('\n', pos);
        if (end == std::string_view::npos) end = header.size();
        const std::string_view line = header.substr(pos, end - pos);
        // The size test comes first and keeps the index and std::equal within the line. The colon
        // must follow the name directly, so "Language-Team:" is not taken for "Language".
        if (line.size() > name.size() && line[name.size()] == ':' &&
            std::equal(name.begin(), name.end(), line.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); })) {
            std::string_view value = skip_blanks(line.substr(name.size() + 1));
            while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
            return std::string(value);
        }
        pos = end + 1;
    }
    return {};
}

} // namespace qzcc
