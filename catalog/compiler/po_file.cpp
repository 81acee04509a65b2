/*
 * Parses PO text one line at a time into a header and a list of entries. parse_po cuts the text
 * into lines and feeds them to a Reader, which keeps the entry under construction and the keyword
 * last seen; finish closes that entry and either files it or reports what it lacks. An entry ends
 * at a blank line, at a keyword that must begin a new one, at a comment after its msgstr, or at
 * the end of the text. Syntax errors are reported at the current line and reading goes on with the
 * next.
 */
#include "po_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>

namespace qzcc {
namespace {

// The order matters: Reader::line compares with >= msgid.
enum class Keyword { none, msgctxt, msgid, msgstr };

class Reader {
public:
    Reader(const std::string &path, Diagnostics &diags) : diags_(diags) { file_.path = path; }

    // Takes one line without its '\n'; lines must come in file order, as the meaning of each
    // depends on the state left by those before it. A '\r' at the end is dropped, so files with
    // CRLF line ends read the same.
    void line(std::size_t number, std::string text) {
        line_ = number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos) {
            finish();
            return;
        }
        std::string_view rest(text);
        rest.remove_prefix(start);
        if (rest.starts_with("#~")) return; // obsolete entry: gone from the template
        if (rest.starts_with("#,")) {
            // Flags stand above the entry they belong to. After a msgstr they announce the next
            // entry, so the current one is closed first and the fuzzy mark waits in pending_fuzzy_
            // until start_entry takes it.
            if (keyword_ >= Keyword::msgid && saw_msgstr_) finish();
            if (rest.find("fuzzy") != std::string_view::npos) pending_fuzzy_ = true;
            return;
        }
        if (rest.starts_with("#")) {
            // A comment before the msgstr, such as one between msgctxt and msgid, leaves the entry
            // open.
            if (saw_msgstr_) finish();
            return;
        }
        if (rest.starts_with("\"")) {
            if (keyword_ == Keyword::none) {
                error("a continued string must follow msgctxt, msgid or msgstr");
                return;
            }
            std::string value;
            if (read_string(rest, value)) target() += value;
            return;
        }
        std::size_t space = rest.find_first_of(" \t");
        std::string_view word = rest.substr(0, space);
        std::string_view value_part =
            space == std::string_view::npos ? std::string_view() : rest.substr(space);
        // With nothing but blanks left, find_first_not_of gives npos; std::min turns that into the
        // full length, so the view becomes empty instead of being cut past its end.
        value_part.remove_prefix(std::min(value_part.find_first_not_of(" \t"), value_part.size()));
        if (word == "msgctxt") {
            // Entries need no blank line between them: a msgctxt closes whatever is open. If that
            // entry has no msgid or msgstr yet, finish reports it.
            if (saw_msgstr_ || keyword_ != Keyword::none) finish();
            start_entry();
            entry_.has_msgctxt = true;
            keyword_ = Keyword::msgctxt;
        } else if (word == "msgid") {
            if (saw_msgstr_) finish();
            if (keyword_ == Keyword::msgid) error("msgid given twice in one entry");
            // After a msgctxt the entry is already open and must not be started again, or its
            // context would be lost.
            if (keyword_ == Keyword::none) start_entry();
            keyword_ = Keyword::msgid;
            saw_msgid_ = true;
        } else if (word == "msgstr") {
            if (!saw_msgid_) error("msgstr without a msgid before it");
            if (saw_msgstr_) error("msgstr given twice in one entry");
            keyword_ = Keyword::msgstr;
            saw_msgstr_ = true;
            entry_.msgstr_line = line_;
        } else if (word == "msgid_plural" || word.starts_with("msgstr[")) {
            error("plural forms are not used in these catalogs");
            keyword_ = Keyword::none;
            return;
        } else {
            error("unexpected text; expected a comment, a keyword or a quoted string");
            return;
        }
        std::string value;
        if (value_part.empty() || value_part.front() != '"') {
            error(std::string(word) + " must be followed by a quoted string");
            return;
        }
        // The keyword line assigns, continued lines append: msgid "" followed by "ab" and "cd"
        // gives "abcd". If the string is malformed the field stays as it was, but keyword_ is set,
        // so continued lines still find their field.
        if (read_string(value_part, value)) target() = value;
    }

    // Closes the last entry, which need not have a blank line after it. The result is moved out,
    // so the Reader is finished after this call.
    PoFile take() {
        finish();
        return std::move(file_);
    }

private:
    void start_entry() {
        entry_ = PoEntry{};
        entry_.line = line_;
        entry_.fuzzy = pending_fuzzy_;
        pending_fuzzy_ = false;
        in_entry_ = true;
    }

    // Files the open entry and resets the state; with no entry open it only resets, so repeated
    // blank lines do no harm. An entry with an empty msgid and no msgctxt is the header, and if
    // there are two the later one is kept. Incomplete entries are reported at their first line and
    // dropped. pending_fuzzy_ is not reset, because it belongs to the entry still to come.
    void finish() {
        if (in_entry_) {
            if (!saw_msgid_) {
                diags_.error(file_.path, entry_.line, "entry has no msgid");
            } else if (!saw_msgstr_) {
                diags_.error(file_.path, entry_.line, "entry has no msgstr");
            } else if (!entry_.has_msgctxt && entry_.msgid.empty()) {
                if (file_.has_header)
                    diags_.error(file_.path, entry_.line, "second header entry");
                file_.has_header = true;
                file_.header = entry_.msgstr;
                file_.header_line = entry_.line;
            } else {
                file_.entries.push_back(entry_);
            }
        }
        in_entry_ = saw_msgid_ = saw_msgstr_ = false;
        keyword_ = Keyword::none;
    }

    // Callers make sure a keyword is set; with Keyword::none this would fall through to msgstr.
    std::string &target() {
        switch (keyword_) {
        case Keyword::msgctxt: return entry_.msgctxt;
        case Keyword::msgid: return entry_.msgid;
        default: return entry_.msgstr;
        }
    }

    // Reads one "..." string with escapes; nothing but blanks may follow it.
    bool read_string(std::string_view s, std::string &out) {
        // s[0] is the opening quote, which both callers have checked. On failure `out` may hold
        // part of the string, so it is used only when the result is true.
        std::size_t i = 1;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character leaves the loop with i at the end, and is then
            // reported as an unclosed string.
            if (i >= s.size()) break;
            char e = s[i++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case '\'': out += '\''; break;
            case '?': out += '?'; break;
            case 'x': {
                unsigned value = 0;
                std::size_t digits = 0;
                // Two digits at most: "\x414" is the byte 0x41 followed by the character '4'.
                while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])) && digits < 2) {
                    value = value * 16 + static_cast<unsigned>(std::stoul(std::string(1, s[i]), nullptr, 16));
                    ++i, ++digits;
                }
                if (digits == 0) {
                    error("\\x must be followed by hexadecimal digits");
                    return false;
                }
                out += static_cast<char>(value);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    // Up to three octal digits: "\101" is 65, the letter A. Three digits can reach
                    // 511, as in "\777", which does not fit a byte and is refused.
                    unsigned value = static_cast<unsigned>(e - '0');
                    for (int n = 0; n < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n)
                        value = value * 8 + static_cast<unsigned>(s[i++] - '0');
                    if (value > 0xFF) {
                        error("octal escape out of range");
                        return false;
                    }
                    out += static_cast<char>(value);
                    break;
                }
                error(std::string("unknown escape sequence \\") + e);
                return false;
            }
        }
        if (i >= s.size()) {
            error("string is not closed with a double quote");
            return false;
        }
        std::string_view after = s.substr(i + 1);
        if (after.find_first_not_of(" \t") != std::string_view::npos) {
            error("unexpected text after the closing double quote");
            return false;
        }
        return true;
    }

    void error(const std::string &message) { diags_.error(file_.path, line_, message); }

    Diagnostics &diags_;
    PoFile file_;
    PoEntry entry_;
    std::size_t line_ = 0;
    Keyword keyword_ = Keyword::none;
    bool in_entry_ = false, saw_msgid_ = false, saw_msgstr_ = false, pending_fuzzy_ = false;
};

} // namespace

PoFile parse_po(const std::string &path, const std::string &text, Diagnostics &diags) {
    Reader reader(path, diags);
    std::size_t number = 0, pos = 0;
    // With <= a text that ends in '\n' yields one more, empty line, which merely closes the open
    // entry. An empty text yields one such line.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        reader.line(++number, text.substr(pos, end - pos));
        pos = end + 1;
    }
    return reader.take();
}

PoFile read_po(const std::string &path, Diagnostics &diags) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diags.error(path, 0, "cannot read the file");
        PoFile empty;
        // The path is kept even without content, so that later messages can still name the file.
        empty.path = path;
        return empty;
    }
    std::ostringstream content;
    content << in.rdbuf();
    return parse_po(path, content.str(), diags);
}

std::string header_field(const std::string &header, const std::string &name) {
    std::istringstream lines(header);
    std::string line;
    // The colon is part of the prefix, so "Language" does not match a "Language-Team:" line. The
    // comparison is case-sensitive and the first matching line decides.
    const std::string prefix = name + ":";
    while (std::getline(lines, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string value = line.substr(prefix.size());
        std::size_t start = value.find_first_not_of(' ');
        return start == std::string::npos ? std::string() : value.substr(start);
    }
    return {};
}

} // namespace qzcc
