/*
 * Turns the text of the edition table into profiles and tells which characters a profile admits.
 * The path runs from reading the file, through per-line checks for control characters and valid
 * UTF-8, to a LineReader built for one line, which splits it into columns and appends a profile to
 * the shared result. That same result vector is what a later line is compared with to catch a
 * repeated locale. Problems go to the shared Diagnostics and reading carries on with the next
 * line, so the returned profiles can be incomplete and mean something only together with the
 * errors reported.
 */
#include "rules/edition_profile.h"

#include <charconv>
#include <string_view>

#include "rules/po_file.h"
#include "qzlex731.h"
#include "common/utf8.h"

namespace qzcc {
namespace {

// The voicing marks U+3099 to U+309C lie between the two parts and are left out; the iteration
// marks U+309D and U+309E count.
bool is_hiragana(char32_t c) { return (c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E; }
// Ideographs only: CJK punctuation such as U+3001 is outside these ranges and has to be listed in
// the punctuation column.
bool is_cjk(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}
// Precomposed syllables only; a syllable spelled with separate jamo, such as U+1100 and U+1161,
// does not match.
bool is_hangul(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result still points into the caller's buffer, even when it is empty. bad() relies on that to
// work out a column.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so "ç|" is three bytes but
// two characters.
std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// One line of the table. Columns are separated by '|'; words within a
// column by blanks. Every problem is reported at its word.
class LineReader {
public:
    LineReader(const std::string &path, std::size_t number, std::string_view line, Diagnostics &diags)
        : path_(path), number_(number), line_(line), diags_(diags) {}

    void read(std::vector<EditionProfile> &out) {
        std::vector<std::string_view> cols;
        for (std::size_t pos = 0;;) {
            const std::size_t bar = line_.find('|', pos);
            // The last column runs to the end of the line. A line without a bar still gives one
            // column, so cols[0] exists below.
            cols.push_back(line_.substr(pos, bar == std::string_view::npos ? bar : bar - pos));
            if (bar == std::string_view::npos) break;
            pos = bar + 1;
        }
        EditionProfile p;
        p.line = number_;
        const std::string_view locale = trim(cols[0]);
        p.locale = std::string(locale);
        if (locale.size() != 2 || locale[0] < 'a' || locale[0] > 'z' || locale[1] < 'a' || locale[1] > 'z') {
            // An empty trimmed view points past the blanks, so the error is placed at the start of
            // the column instead.
            bad(locale.empty() ? cols[0] : locale,
                "the locale is two lower-case letters, found \"" + p.locale + "\"");
            return;
        }
        if (cols.size() < 2) {
            bad(cols[0], "an edition line is: locale | language | letters | punctuation | breaks | exceptions");
            return;
        }
        if (cols.size() > 6) {
            bad(cols[6], "a line has six columns separated by '|', found " + std::to_string(cols.size()));
            return;
        }
        // Columns left off the end become empty views, which hold no words, so only locale and
        // language are required. These views have no place in the line, but no error is reported
        // at them.
        cols.resize(6);
        p.language = std::string(trim(cols[1]));
        if (p.language.empty()) bad(cols[1], "the language of edition " + p.locale + " is missing");
        for (std::string_view w : words(cols[2])) {
            if (w == "hiragana") p.hiragana = true;
            else if (w == "katakana") p.katakana = true;
            else if (w == "cjk") p.cjk = true;
            else if (w == "hangul") p.hangul = true;
            else character(w, p.letters);
        }
        for (std::string_view w : words(cols[3])) character(w, p.punctuation);
        const std::vector<std::string_view> breaks = words(cols[4]);
        keys(breaks, 0, breaks.size(), p.break_keys);
        const std::vector<std::string_view> ex = words(cols[5]);
        for (std::size_t i = 0; i < ex.size();) {
            std::size_t j = i + 1;
            while (j < ex.size() && is_number(ex[j])) ++j;
            const std::string_view name = ex[i];
            if (name == "po-language") {
                // The argument here is a tag, not a number, so j must not have moved. The size
                // test comes before ex[i + 1] is read, and on success j is moved past the tag so
                // that it is not taken for an exception name.
                if (j != i + 1 || i + 1 >= ex.size() || !is_language_tag(ex[i + 1])) {
                    bad(name, "po-language is followed by the header's Language, such as zh_TW");
                } else {
                    p.po_language = std::string(ex[i + 1]);
                    j = i + 2;
                }
            } else if (name == "pseudo") {
                if (j != i + 1) bad(ex[i + 1], "pseudo marks the whole edition and takes no keys");
                else if (p.pseudo) bad(name, "pseudo is given twice");
                p.pseudo = true;
            } else if (name == "single-line" || name == "translated-options" || name == "katakana-breaks") {
                if (j == i + 1) bad(name, std::string(name) + " is followed by the keys it applies to");
                // The conditional yields a reference to one of the three sets, so the keys land in
                // the profile itself and not in a copy.
                keys(ex, i + 1, j, name == "single-line"          ? p.single_line
                                   : name == "translated-options" ? p.translated_options
                                                                  : p.katakana_breaks);
            } else {
                bad(name, "unknown exception \"" + std::string(name) +
                              "\"; known: single-line, translated-options, katakana-breaks, po-language, pseudo");
            }
            i = j;
        }
        // Compared only after the columns are read, so a repeated line still gets its other errors
        // reported. The first listing is kept and the later one dropped.
        for (const EditionProfile &q : out)
            if (q.locale == p.locale) {
                bad(locale, "edition " + p.locale + " listed twice");
                return;
            }
        // Reached even when single words were rejected: the profile then lacks those words, but
        // its locale still counts for the duplicate test.
        out.push_back(std::move(p));
    }

private:
    static bool is_number(std::string_view w) {
        return !w.empty() && w.find_first_not_of("0123456789") == std::string_view::npos;
    }
    static bool is_language_tag(std::string_view w) {
        std::size_t i = 0;
        while (i < w.size() && w[i] >= 'a' && w[i] <= 'z') ++i;
        if (i < 2 || i > 3) return false;
        if (i == w.size()) return true;
        // For "zh_TW", i is 2 and the size is 5, leaving room for exactly an underscore and two
        // capitals. The size test comes first and keeps the indexes in range.
        return w.size() == i + 3 && w[i] == '_' && w[i + 1] >= 'A' && w[i + 1] <= 'Z' && w[i + 2] >= 'A' &&
               w[i + 2] <= 'Z';
    }

    std::vector<std::string_view> words(std::string_view s) const {
        std::vector<std::string_view> out;
        std::size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && is_blank(s[i])) ++i;
            std::size_t j = i;
            while (j < s.size() && !is_blank(s[j])) ++j;
            if (j > i) out.push_back(s.substr(i, j - i));
            i = j;
        }
        return out;
    }

    void keys(const std::vector<std::string_view> &ws, std::size_t from, std::size_t to, std::set<int> &into) {
        for (std::size_t i = from; i < to; ++i) {
            int key = 0;
            const char *first = ws[i].data(), *last = first + ws[i].size();
            const auto [end, ec] = std::from_chars(first, last, key);
            // from_chars alone would accept "-5" and the front of "12x"; the digit test and the
            // end test refuse them. A number too large for int shows up in ec.
            if (!is_number(ws[i]) || ec != std::errc() || end != last) {
                bad(ws[i], "not a key: \"" + std::string(ws[i]) + "\"");
            } else if (key < FIRST_MESSAGE_KEY || key > LAST_MESSAGE_KEY) {
                bad(ws[i], "key " + std::string(ws[i]) + " is outside " + std::to_string(FIRST_MESSAGE_KEY) + " to " +
                               std::to_string(LAST_MESSAGE_KEY));
            } else {
                into.insert(key);
            }
        }
    }

    // U+XXXX (4 to 6 hex digits) or the character itself; outside ASCII,
    // and never a surrogate or beyond U+10FFFF.
    void character(std::string_view w, std::set<char32_t> &into) {
        char32_t c = 0;
        if (w.starts_with("U+") || w.starts_with("u+")) {
            const std::string_view digits = w.substr(2);
            unsigned long value = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
            const bool hex = !digits.empty() && digits.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
            if (!hex || ec != std::errc() || end != digits.data() + digits.size() || digits.size() < 4 || digits.size() > 6) {
                bad(w, "not a code point: \"" + std::string(w) + "\"; write U+ and 4 to 6 hexadecimal digits");
                return;
            }
            // Six hex digits can exceed the Unicode range: "U+110000" is well formed but is
            // refused here.
            if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
                bad(w, std::string(w) + " is not a character (a surrogate, or beyond U+10FFFF)");
                return;
            }
            c = static_cast<char32_t>(value);
        } else {
            const common::Utf8Result r = common::decode_utf8(std::string(w));
            // One code point, not one visible character: "e" followed by the combining accent
            // U+0301 is refused, while the precomposed U+00E9 is accepted.
            if (r.bad_offset || r.code_points.size() != 1) {
                bad(w, "not one character: \"" + std::string(w) + "\"");
                return;
            }
            c = r.code_points[0].value;
        }
        // Besides ASCII this refuses the control characters U+0080 to U+009F and the byte-order
        // mark. The no-break space U+00A0 passes, and since only space and tab separate words, it
        // can also be typed as itself.
        if (c < 0x80 || (c >= 0x80 && c < 0xA0) || c == 0xFEFF) {
            bad(w, common::code_point_name(c) + " is not listed here: only characters outside ASCII are, never a control character");
            return;
        }
        into.insert(c);
    }

    // `at` has to be a view into line_, because its address gives the column; anything else falls
    // back to column 1. Columns count characters: in "fr | Français | Q" the Q follows 17 bytes
    // but 16 characters, so it is reported at column 17.
    void bad(std::string_view at, const std::string &message) {
        std::size_t column = 1;
        if (at.data() >= line_.data() && at.data() <= line_.data() + line_.size())
            column = characters(line_.substr(0, static_cast<std::size_t>(at.data() - line_.data()))) + 1;
        diags_.error(path_, Location{number_, column}, message);
    }

    const std::string &path_;
    std::size_t number_;
    std::string_view line_;
    Diagnostics &diags_;
};
} // namespace

// The middle dot U+30FB is left out, while the long-vowel mark U+30FC and the iteration marks
// count.
bool is_katakana(char32_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || c == 0x30FD || c == 0x30FE; }

bool EditionProfile::allows(char32_t c) const {
    if (c < 0x80) return true;
    if (letters.count(c) || punctuation.count(c)) return true;
    // The katakana flag does not bring in U+30FC, although is_katakana accepts it; an edition that
    // uses it must list it as a letter or punctuation.
    return (hiragana && is_hiragana(c)) || (katakana && is_katakana(c) && c != 0x30FC) ||
           (cjk && is_cjk(c)) || (hangul && is_hangul(c));
}

std::string EditionProfile::allowed_description() const {
    std::string out;
    auto add = [&](const std::string &s) { out += (out.empty() ? "" : ", ") + s; };
    if (hiragana) add("hiragana");
    if (katakana) add("katakana");
    if (cjk) add("CJK ideographs");
    if (hangul) add("Hangul syllables");
    for (char32_t c : letters) add(common::encode_utf8(c));
    // Punctuation also gets its code point, since marks such as different spaces look alike in a
    // message.
    for (char32_t c : punctuation) add(common::code_point_name(c) + " " + common::encode_utf8(c));
    return out.empty() ? "none" : out;
}

std::vector<EditionProfile> parse_profiles(const std::string &path, const std::string &text,
                                           Diagnostics &diags) {
    std::vector<EditionProfile> out;
    // Tested before splitting into lines: in UTF-16, for example, ASCII text is full of zero
    // bytes, and nearly every line would give a misleading control-character error.
    if (const auto encoding = common::other_unicode_encoding(text)) {
        diags.error(path, Location{1, 1}, "the file is " + *encoding + " (it starts with a " + *encoding +
                                              " byte-order mark); save it as UTF-8 without BOM");
        return out;
    }
    for_each_line(text, [&](std::size_t number, std::string_view line) {
        // The mark is reported but also stripped, so the first line is still read and does not
        // fail a second time on its locale.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) {
            diags.error(path, Location{1, 1}, "the file starts with a UTF-8 byte-order mark; save it without one");
            line.remove_prefix(3);
        }
        // Runs before comments are skipped, so they are checked too. The return leaves only this
        // line's callback; the following lines are still read.
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto b = static_cast<unsigned char>(line[i]);
            if ((b < 0x20 && b != '\t') || b == 0x7F) {
                diags.error(path, Location{number, characters(line.substr(0, i)) + 1},
                            "control character " + common::code_point_name(b) + " in the edition table");
                return;
            }
        }
        const common::Utf8Result utf8 = common::decode_utf8(std::string(line));
        if (utf8.bad_offset) {
            diags.error(path, Location{number, characters(line.substr(0, *utf8.bad_offset)) + 1},
                        "invalid UTF-8; the edition table is UTF-8");
            return;
        }
        // Only a '#' that starts the line's content makes a comment; later in a line it is data.
        const std::string_view content = trim(line);
        if (content.empty() || content.front() == '#') return;
        // Gets the whole line, not the trimmed content, so that reported columns count from the
        // line's real start.
        LineReader(path, number, line, diags).read(out);
    });
    // Stays quiet when diags already holds an error, including one from before this call, since
    // that may explain the empty result.
    if (out.empty() && !diags.has_errors()) diags.error(path, 0, "no edition in the table");
    return out;
}

std::vector<EditionProfile> read_profiles(const std::string &path, Diagnostics &diags) {
    std::string content, why;
    if (!read_file(path, content, why)) {
        diags.error(path, 0, "cannot read the edition table: " + why);
        return {};
    }
    return parse_profiles(path, content, diags);
}

// The pointer leads into `profiles` and is valid only while that vector lives and is not changed.
const EditionProfile *find_profile(const std::vector<EditionProfile> &profiles,
                                   const std::string &locale) {
    for (const EditionProfile &p : profiles)
        if (p.locale == locale) return &p;
    return nullptr;
}

} // namespace qzcc
