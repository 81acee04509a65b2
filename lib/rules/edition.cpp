/*
 * Builds the texts of one edition from the master and a PO file, and checks them on the way.
 * compose_edition first goes through the PO entries and maps the acceptable ones by set and key,
 * then walks the master in its order and takes for each key the translation or, failing that, the
 * English text. A translation that differs from the English goes through TextChecker, which
 * compares its directives, line breaks, option words and break marks with those of the English
 * text. Problems go to the shared Diagnostics and do not stop the composing, so a caller must look
 * there before using the result.
 */
#include "rules/edition.h"

#include <algorithm>
#include <map>

#include "notation/directives.h"
#include "rules/glossary.h"
#include "rules/report_alignment.h"
#include "rules/po_header.h"
#include "common/utf8.h"

namespace qzcc {
namespace {

// The four marks after which a break mark may stand in any key that takes break marks.
constexpr char32_t ideographic_comma = 0x3001, ideographic_full_stop = 0x3002,
                   fullwidth_comma = 0xFF0C, right_double_quote = 0x201D;
constexpr std::size_t max_break_marks = 7;

// The set is sorted, so the message lists the keys in ascending order, such as "4, 12".
std::string key_list(const std::set<int> &keys) {
    std::string out;
    for (int k : keys) out += (out.empty() ? "" : ", ") + std::to_string(k);
    return out.empty() ? "none" : out;
}

// The words of a text: runs of ASCII letters, digits and _=.-, without a
// sentence's final stop. Directives are blanked out first, so
// "%2zINSERT_SQL=NO" yields the option word and not the prefix's letter
// with it, and "AUTOCOMMIT=%s" the word "AUTOCOMMIT=".
} // namespace

std::vector<Word> text_words(const std::string &text) {
    // Directives are overwritten with as many blanks as they have bytes, so an offset in the
    // masked copy is also the offset in the original text, where errors are placed.
    std::string masked = text;
    for (const Directive &d : parse_directives(text).directives)
        std::fill_n(masked.begin() + static_cast<std::ptrdiff_t>(d.offset), d.length, ' ');
    std::vector<Word> out;
    auto word_char = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '=' || c == '.' || c == '-';
    };
    for (std::size_t i = 0; i < masked.size();) {
        if (!word_char(masked[i])) {
            ++i;
            continue;
        }
        // The word runs from i up to, not including, j.
        std::size_t j = i;
        while (j < masked.size() && word_char(masked[j])) ++j;
        // Stops are cut only at the end, so the word's offset i stays right: "NO." becomes "NO",
        // "a.b" keeps its inner stop, and a run of nothing but stops becomes empty and is dropped.
        std::string w = masked.substr(i, j - i);
        while (!w.empty() && w.back() == '.') w.pop_back();
        if (!w.empty()) out.push_back({w, i});
        i = j;
    }
    return out;
}

// An underscore or an equals sign marks an option word: "DBINDEX=NO" and "INSERT_SQL" are ones, a
// plain "NO" is not.
bool is_option_word(std::string_view w) { return w.find_first_of("_=") != std::string_view::npos; }

namespace {

// Compares one translated text with its English text. The checks share the members and report
// through error or error_at; a checker is made for one text and run once.
class TextChecker {
public:
    TextChecker(const EditionProfile &profile, int key, const std::string &english,
                const std::string &text, const TextSite &site, Diagnostics &diags)
        : profile_(profile), key_(key), english_(english), text_(text), site_(site), diags_(diags) {}

    void run() {
        // The encoding comes first because the break mark check decodes single code points and
        // relies on valid UTF-8. A character outside the edition's set does not by itself end the
        // run here, while broken bytes and control characters do.
        if (!check_encoding()) return;
        const ParsedText en = parse_directives(english_);
        const ParsedText tr = parse_directives(text_);
        for (const DirectiveProblem &p : tr.problems) error_at(p.offset, p.message);
        // The parser's list of problems can be shorter than its count; the difference is added to
        // the totals so that the summary counts them all.
        diags_.more_errors(tr.problem_count - tr.problems.size());
        check_arguments(en, tr);
        check_class_prefix(en, tr);
        check_line_breaks(en, tr);
        check_bare_one(en, tr);
        check_option_words();
        check_break_marks(tr);
    }

private:
    // A problem of the whole text, at its msgstr.
    void error(const std::string &message) { report(site_.where, message); }
    // A problem at byte `offset` of the text, where it stands in the file.
    void error_at(std::size_t offset, const std::string &message) {
        // Without a source to map offsets into the file, the problem is placed at the text as a
        // whole.
        report(site_.source != nullptr ? site_.source->at(offset) : site_.where, message);
    }
    void report(Location where, const std::string &message) {
        diags_.error(site_.path, where, profile_.locale + " key " + std::to_string(key_) + ": " + message);
    }

    bool check_encoding() {
        // Only the first bad byte is reported, since what follows it cannot be decoded reliably.
        if (const auto bad = common::find_invalid_utf8(text_)) {
            error_at(*bad, "invalid UTF-8; texts are UTF-8");
            return false;
        }
        bool ok = true;
        common::for_each_code_point(text_, [&](const common::CodePoint &cp) {
            // Returning false ends the walk. With ok false as well, run skips the later checks,
            // whose errors would be hidden anyway because the entry is full.
            if (diags_.entry_full()) {
                ok = false;
                return false;
            }
            const char32_t c = cp.value;
            if (c == 0xFEFF) {
                error_at(cp.offset, "byte-order mark; texts carry none");
                ok = false;
            } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
                // This covers 0x00 to 0x1F, 0x7F and 0x80 to 0x9F, so a real newline or tab in the
                // text is refused too.
                error_at(cp.offset, "control character " + common::code_point_name(c) + "; a line break is written %n");
                ok = false;
            } else if (!profile_.allows(c)) {
                // The set is the maintainers' choice, written in the table:
                // say where, so a translator asks rather than works around it.
                error_at(cp.offset, "character " + common::code_point_name(c) + " (" + common::encode_utf8(c) + ")" +
                                        " is not used in the " + profile_.language +
                                        " edition; the edition table (editions.txt, line " +
                                        std::to_string(profile_.line) + ") allows outside ASCII: " +
                                        profile_.allowed_description() +
                                        " (adding a character there is the maintainers' decision)");
            }
            return true;
        });
        return ok;
    }

    // Goes from the coarse to the fine: mixed forms, then the wrong form, then the wrong number of
    // arguments, then each directive by itself. Each of the first three returns, so that one
    // mistake does not bring a further error for every directive.
    void check_arguments(const ParsedText &en, const ParsedText &tr) {
        const std::vector<Directive> want = en.arguments();
        const std::vector<Directive> got = tr.arguments();
        // What counts is directives, not arguments: a single star form takes two arguments and
        // still keeps the plain form.
        const bool numbered = want.size() >= 2;
        bool any_plain = false, any_numbered = false;
        // Each directive of the translation sets one of the two flags; both set means a mixture.
        for (const Directive &d : got) (d.numbered ? any_numbered : any_plain) = true;
        if (any_plain && any_numbered) {
            error("mixes plain and numbered forms; number every argument: " +
                  rewrite_numbered(english_));
            return;
        }
        if (numbered && any_plain) {
            error("a text of " + std::to_string(want.size()) +
                  " argument directives numbers them in English order, expected the forms of: " +
                  rewrite_numbered(english_));
            return;
        }
        if (!numbered && any_numbered) {
            error("a text of one argument directive keeps the plain form, expected " +
                  (want.empty() ? std::string("no argument") : want[0].plain_form()));
            return;
        }
        const int want_args = en.argument_count(), got_args = tr.argument_count();
        // Both comparisons are needed: one star form and two simple directives each come to two
        // arguments, but differ in the number of directives.
        if (want_args != got_args || want.size() != got.size()) {
            std::string expected;
            int number = 1;
            for (const Directive &d : want) {
                expected += (expected.empty() ? "" : " ") +
                            (numbered ? numbered_form(d, number) : d.plain_form());
                // A directive that takes two arguments uses up two numbers, so one that follows a
                // leading star form is expected at 3.
                number += d.argument_count();
            }
            error("takes " + std::to_string(got_args) + " arguments, the English text " +
                  std::to_string(want_args) + "; expected " +
                  (expected.empty() ? std::string("no argument directive") : expected));
            return;
        }
        // The pseudo edition takes its numbered arguments in another order
        // than the English text, so that hosts see whether they read the
        // numbers; its directives are then compared in the order of their
        // numbers. Every other edition reads them in English order.
        std::vector<Directive> in_order = got;
        if (numbered && profile_.pseudo)
            std::stable_sort(in_order.begin(), in_order.end(),
                             [](const Directive &a, const Directive &b) { return a.number < b.number; });
        int number = 1;
        for (std::size_t i = 0; i < in_order.size(); ++i) {
            // The lists have the same length here, as the count check above returned otherwise, so
            // the index is valid in both.
            const Directive &w = want[i], &g = in_order[i];
            const std::string expected = numbered ? numbered_form(w, number) : w.plain_form();
            const std::string found = text_.substr(g.offset, g.length);
            // The spelling in the text is compared as a whole, so a changed width or conversion is
            // caught along with a wrong number.
            if (found != expected) {
                std::string why;
                // The reason is chosen by what differs first: another plain form speaks for
                // itself, then comes a wrong number, then a star form whose second number does not
                // follow its first. In the pseudo edition, numbers 1 and 1 sort side by side, and
                // the second fails because 2 is expected.
                if (g.plain_form() != w.plain_form()) why = "";
                else if (g.numbered && g.number != number)
                    why = profile_.pseudo ? "; each argument is numbered once" : "; arguments are numbered in English order";
                else if (g.numbered && g.second_number != g.number + 1)
                    why = "; the star form numbers its two arguments A and A+1";
                error_at(g.offset, "argument " + std::to_string(number) + " is " + expected +
                                       " in English order, found " + found + why);
                if (diags_.entry_full()) return;
            }
            number += w.argument_count();
        }
    }

    void check_class_prefix(const ParsedText &en, const ParsedText &tr) {
        // Zero stands for no prefix, on both sides.
        int want = 0, found_at_start = 0;
        for (const Directive &d : en.directives)
            if (d.kind == Directive::Kind::class_prefix) want = d.class_digit;
        for (const Directive &d : tr.directives) {
            // A prefix further inside is reported at its place and not counted as found. If the
            // English text has one, the translation then also gets the error that it must begin
            // with it.
            if (d.kind != Directive::Kind::class_prefix) continue;
            const std::string form = "%" + std::to_string(d.class_digit) + "z";
            if (d.offset != 0) error_at(d.offset, "the class prefix " + form + " stands only at the very start");
            else found_at_start = d.class_digit;
        }
        if (found_at_start == want) return;
        if (want == 0)
            error("begins with the class prefix %" + std::to_string(found_at_start) +
                  "z; its English text has none");
        else
            error("must begin with the class prefix %" + std::to_string(want) +
                  "z, as its English text does");
    }

    void check_line_breaks(const ParsedText &en, const ParsedText &tr) {
        const int want = en.count(Directive::Kind::line_break);
        const int got = tr.count(Directive::Kind::line_break);
        // Keys listed as single-line may drop all their breaks, but not some: for two in English,
        // none or two pass and one is an error.
        const bool may_drop = profile_.single_line.count(key_) != 0;
        if (may_drop && got == 0) return;
        if (got != want) {
            error("holds " + std::to_string(got) + " line breaks (%n), expected " +
                  std::to_string(want) + " as in English" + (may_drop ? " (or none)" : ""));
            return;
        }
        // Equal counts do not show where the breaks stand, so the end of the text is compared
        // separately.
        const bool en_ends = english_.ends_with("%n");
        if (text_.ends_with("%n") != en_ends) {
            error(en_ends ? "must end with %n, as the English text does"
                          : "ends with %n, which the English text does not");
            return;
        }
        // Where every %n of the English text that does not end it is
        // followed by a blank (all keys but 28), so is every such %n here.
        if (!inner_breaks_followed_by_blank(english_, en)) return;
        for (const Directive &d : tr.directives) {
            // Skipping a final %n also keeps the next line from looking past the end of the text.
            if (d.kind != Directive::Kind::line_break || d.offset + d.length == text_.size()) continue;
            if (text_[d.offset + d.length] != ' ')
                error_at(d.offset, "a %n that does not end the text is followed by a blank, as in the English text");
            if (diags_.entry_full()) return;
        }
    }

    // Also true when the English text has no inner break at all.
    static bool inner_breaks_followed_by_blank(const std::string &text, const ParsedText &parsed) {
        for (const Directive &d : parsed.directives)
            if (d.kind == Directive::Kind::line_break && d.offset + d.length < text.size() &&
                text[d.offset + d.length] != ' ')
                return false;
        return true;
    }

    // The bare %1 stands as often as in the English text, each followed by
    // a blank, as the notation reference promises hosts.
    void check_bare_one(const ParsedText &en, const ParsedText &tr) {
        const int want = en.count(Directive::Kind::bare_one);
        const int got = tr.count(Directive::Kind::bare_one);
        for (const Directive &d : tr.directives) {
            if (d.kind != Directive::Kind::bare_one) continue;
            // compare takes fewer than three bytes at the end of the text, so a final %1 without
            // its blank is unequal and reported.
            if (want == 0) error_at(d.offset, "holds %1, which its English text does not");
            else if (text_.compare(d.offset, 3, "%1 ") != 0)
                error_at(d.offset, "the bare %1 is followed by a blank, as in the English text");
            if (diags_.entry_full()) return;
        }
        // Both messages need a %1 in the English text; where it has none, the loop has already
        // reported each one at its place.
        if (want != 0 && got == 0)
            error("must hold \"%1 \" (percent sign, 1, blank), as the English text does");
        else if (want != 0 && got != want)
            error("holds the bare %1 " + std::to_string(got) + " times, the English text " + std::to_string(want));
    }

    // Each option word of the English text stands in the edition as a word
    // of its own, as often as in English: "NODBINDEX=NO" or "DBINDEX=NOT"
    // do not hold "DBINDEX=NO".
    void check_option_words() {
        // In these keys the option words may be translated, so nothing is compared.
        if (profile_.translated_options.count(key_)) return;
        // The order list keeps each word once, by first appearance, so that errors follow the
        // English text and not the alphabetical order of the map.
        std::map<std::string, int> wanted, found;
        std::vector<std::string> order;
        for (const Word &w : text_words(english_))
            if (is_option_word(w.text) && wanted[w.text]++ == 0) order.push_back(w.text);
        if (order.empty()) return;
        const std::vector<Word> edition_words = text_words(text_);
        // Only words the English text asks for are counted; the others matter just for the hint
        // below.
        for (const Word &w : edition_words)
            if (wanted.count(w.text)) ++found[w.text];
        for (const std::string &w : order) {
            // More than in English is accepted. A word that stands twice in English and once here
            // fails, as 1 is less than 2.
            if (found[w] >= wanted[w]) continue;
            std::string message = "the option word " + w + " must stand unchanged, as a word of its own";
            if (wanted[w] > 1) message += ", " + std::to_string(wanted[w]) + " times as in English";
            // Shown at a word that holds it with more around it, if any.
            const auto near = std::find_if(edition_words.begin(), edition_words.end(), [&](const Word &e) {
                // An equal word is left out, since it already counts as found; what is looked for
                // is a near miss such as "NODBINDEX=NO".
                return e.text != w && e.text.find(w) != std::string::npos;
            });
            if (near != edition_words.end()) error_at(near->offset, message + "; found " + near->text);
            else error(message);
            if (diags_.entry_full()) return;
        }
    }

    void check_break_marks(const ParsedText &tr) {
        std::vector<Directive> marks;
        for (const Directive &d : tr.directives)
            if (d.kind == Directive::Kind::break_mark) marks.push_back(d);
        if (marks.empty()) return;
        // One error for the whole text is enough here, as no position in this key would be right.
        if (!profile_.break_keys.count(key_)) {
            error("break marks (%w) are not used in this key; the " + profile_.language +
                  " edition places them only in keys " + key_list(profile_.break_keys));
            return;
        }
        // The number of marks comes from the parser's count and not from the list, which may hold
        // fewer.
        const auto count = static_cast<std::size_t>(tr.count(Directive::Kind::break_mark)); // kept or not
        if (count > max_break_marks)
            error("holds " + std::to_string(count) + " break marks, at most " +
                  std::to_string(max_break_marks));
        const bool katakana_ok = profile_.katakana_breaks.count(key_) != 0;
        for (const Directive &m : marks) {
            if (diags_.entry_full()) return;
            // Past this test there is text on both sides of the mark, so the two decodings below
            // have something to read.
            if (m.offset == 0 || m.offset + m.length == text_.size()) {
                error_at(m.offset, "a break mark is never the first or the last thing in a text");
                continue;
            }
            const char32_t before = code_point_before(m.offset);
            const char32_t after = code_point_at(m.offset + m.length);
            const bool after_mark = before == ideographic_comma || before == ideographic_full_stop ||
                                    before == fullwidth_comma || before == right_double_quote;
            // After one of the four marks it does not matter what follows; the katakana rule needs
            // both neighbours.
            if (after_mark) continue;
            if (katakana_ok && is_katakana(before) && is_katakana(after)) continue;
            error_at(m.offset, std::string("a break mark follows U+3001, U+3002, U+FF0C or U+201D") +
                                   (katakana_ok ? ", or stands between two katakana" : ""));
        }
    }

    // The text is valid UTF-8 here: a code point is decoded where it is
    // needed, so that nothing is kept per character of a long text.
    char32_t code_point_before(std::size_t offset) const {
        // Steps back over continuation bytes to the one after the lead byte. For U+3001 in bytes 3
        // to 5 and offset 6, start goes from 6 to 4, byte 3 is decoded, and 3 + 3 gives 6 again.
        std::size_t start = offset;
        while (start > 0 && offset - start < 4 && (static_cast<unsigned char>(text_[start - 1]) & 0xC0) == 0x80) --start;
        if (start == 0) return 0;
        const auto cp = common::code_point_at(text_, start - 1);
        // The code point must end exactly at offset; otherwise 0 is returned, which is none of the
        // accepted marks.
        return cp && cp->offset + cp->length == offset ? cp->value : 0;
    }
    char32_t code_point_at(std::size_t offset) const {
        const auto cp = common::code_point_at(text_, offset);
        return cp ? cp->value : 0;
    }

    // The references are not copies: profile, texts, site and diagnostics must outlive the
    // checker, which check_edition_text ensures by using it within one statement.
    const EditionProfile &profile_;
    int key_;
    const std::string &english_;
    const std::string &text_;
    const TextSite &site_;
    Diagnostics &diags_;
};

} // namespace

// Lists each option word once, in the order of its first appearance.
std::vector<std::string> option_words(const std::string &text) {
    std::vector<std::string> out;
    for (const Word &w : text_words(text))
        if (is_option_word(w.text) && std::find(out.begin(), out.end(), w.text) == out.end()) out.push_back(w.text);
    return out;
}

const char *kind_name(TextKind kind) {
    switch (kind) {
    case TextKind::english: return "English text unchanged";
    case TextKind::numbered_english: return "English words, numbered forms";
    case TextKind::translated: return "translated";
    }
    return "?";
}

void check_edition_text(const EditionProfile &profile, int key, const std::string &english,
                        const std::string &text, const TextSite &site, Diagnostics &diags) {
    if (text == english) return; // the master's checks hold for it
    // The result of the checker is not asked for: the alignment check follows whatever it found.
    TextChecker(profile, key, english, text, site, diags).run();
    check_report_alignment(profile.locale, key, english, text, site.path, site.where.line, diags);
}

TextKind classify(const std::string &english, const std::string &text) {
    if (text == english) return TextKind::english;
    // The limit of two argument directives is the one check_arguments uses to ask for numbered
    // forms; with fewer, a rewritten text counts as translated.
    if (parse_directives(english).arguments().size() >= 2 && text == rewrite_numbered(english))
        return TextKind::numbered_english;
    return TextKind::translated;
}

EnglishForm english_form(const std::string &english) {
    const std::string numbered = rewrite_numbered(english);
    // With two or more argument directives the rewritten text is returned. Otherwise the English
    // text stays, and the flag is set only when rewriting would have changed it.
    if (classify(english, numbered) == TextKind::numbered_english) return {numbered, false};
    return {english, numbered != english};
}

Edition compose_edition(const Master &master, const PoFile *po, const EditionProfile &profile,
                        Diagnostics &diags, FuzzyEntries fuzzy) {
    Edition edition;
    edition.locale = profile.locale;
    // The map points into the PO file's entries, which are not changed while it is in use.
    std::map<std::pair<int, int>, const PoEntry *> translations;
    Glossary glossary;
    if (po != nullptr) {
        check_po_header(*po, &profile, diags);
        glossary = read_glossary(*po, diags);
        for (const PoEntry &e : po->entries) {
            // Each entry gets its own allowance of errors. An entry left by continue never enters
            // the map, so its key falls back to the English text below.
            diags.start_entry();
            int set = 0, key = 0;
            if (!e.has_msgctxt || !parse_context(e.msgctxt(), set, key)) {
                diags.error(po->path, e.where(),
                            "msgctxt must name the set and key as \"SET:KEY\", found \"" + std::string(e.msgctxt()) + "\"");
                continue;
            }
            const std::string where = profile.locale + " key " + std::to_string(key) + ": ";
            const MasterEntry *m = master.find(set, key);
            if (m == nullptr) {
                diags.error(po->path, e.where(), where + "the master has no such key; remove the entry (msgmerge does)");
                continue;
            }
            if (e.msgid() != m->text) {
                // Finds the first byte that differs, to place the error there; when one text is
                // the beginning of the other, that is the length of the shorter, 3 for "Row"
                // against "Rows".
                std::size_t differs = 0;
                while (differs < e.msgid().size() && differs < m->text.size() && e.msgid()[differs] == m->text[differs]) ++differs;
                diags.error(po->path, e.msgid_source().at(differs),
                            where + "msgid is not the master's English text (it changed at " +
                                master.path + ":" + std::to_string(m->line) +
                                "); update the entry with msgmerge and review the translation");
                continue;
            }
            // emplace leaves an existing key alone, so the first entry wins and a later one is
            // only reported.
            if (!translations.emplace(std::make_pair(set, key), &e).second) {
                diags.error(po->path, e.where(), where + "a second entry for this key");
                continue;
            }
            // A fuzzy translation is not used, but gettext's tools read it
            // all the same, and refuse the file for bytes that are no UTF-8.
            if (e.fuzzy)
                if (const auto bad = common::find_invalid_utf8(e.msgstr()))
                    diags.error(po->path, e.msgstr_source().at(*bad),
                                where + "invalid UTF-8 in a fuzzy entry's msgstr; the catalogs are UTF-8, and gettext "
                                        "refuses the file");
            // For a release a fuzzy entry is an error even when its msgstr is empty; otherwise an
            // empty one passes silently. A key that stays English accepts an empty msgstr or an
            // exact copy of the English text.
            if (e.fuzzy && fuzzy == FuzzyEntries::refused)
                diags.error(po->path, e.where(),
                            where + "fuzzy entry; review the translation and remove its fuzzy flag");
            else if (e.fuzzy && !e.msgstr().empty())
                diags.warning(po->path, e.where(), where + "fuzzy entry; the English text is used");
            else if (m->english_everywhere && !e.fuzzy && !e.msgstr().empty() && e.msgstr() != m->text)
                diags.error(po->path, e.msgstr_source().keyword(),
                            where + "stays English in every edition (" + master.path + ":" + std::to_string(m->line) +
                                "); leave its msgstr empty");
        }
        diags.end_entry();
    }
    // Walking the master, not the PO file, gives each of its entries one text, in its order, even
    // with no PO file or an incomplete one.
    for (const MasterEntry &m : master.entries) {
        std::string text = m.text;
        auto it = translations.find({m.set, m.key});
        // Entries that were reported above can still be in the map, so fuzzy, empty and
        // always-English ones are sorted out again here.
        if (it != translations.end() && !it->second->fuzzy && !it->second->msgstr().empty() && !m.english_everywhere) {
            const PoEntry &e = *it->second;
            // Kept in a local because the site passed to the check holds its address.
            const PoString msgstr = e.msgstr_source();
            text = std::string(e.msgstr());
            // The checks of the text start with a new allowance, apart from the errors the same
            // entry had in the first pass.
            diags.start_entry();
            check_edition_text(profile, m.key, m.text, text, {po->path, msgstr.keyword(), &msgstr}, diags);
            // Glossary terms are looked for only in a real translation; the English words with
            // numbered forms hold none.
            if (classify(m.text, text) == TextKind::translated)
                check_glossary(glossary, profile.locale, m.key, m.text, text, po->path, msgstr.keyword().line, diags);
            diags.end_entry();
        }
        // Taken before the text is moved into the edition, since it would be empty or unspecified
        // afterwards.
        const TextKind kind = classify(m.text, text);
        edition.texts.push_back({m.set, m.key, std::move(text), kind});
    }
    return edition;
}

} // namespace qzcc
