#include "rules/glossary.h"

#include <charconv>

#include "common/utf8.h"
#include "notation/scanner.h"

namespace qzcc {
namespace {

constexpr std::string_view term_lead = "# Glossary:";
constexpr std::string_view exception_lead = "# Glossary exception:";
constexpr std::string_view note_separator = " -- ";
constexpr std::string_view term_form = "write \"# Glossary: ENGLISH [| ENGLISH...] = RENDERING [| RENDERING...]\"";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_letter_or_digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
// The characters of a word as the option-word rule reads one.
bool is_word_char(char c) { return is_letter_or_digit(c) || c == '_' || c == '=' || c == '.' || c == '-'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// "a | b | c" as its non-empty parts, or nothing when a part is empty.
std::vector<std::string> split_list(std::string_view list) {
    std::vector<std::string> out;
    for (;;) {
        const std::size_t bar = list.find('|');
        const std::string_view part = trimmed(list.substr(0, bar));
        if (part.empty()) return {};
        out.emplace_back(part);
        if (bar == std::string_view::npos) return out;
        list.remove_prefix(bar + 1);
    }
}

// Splits "BODY -- NOTE" at its first separator.
std::string_view body_of(std::string_view line, std::string &note) {
    const std::size_t at = line.find(note_separator);
    if (at == std::string_view::npos) return line;
    note = std::string(trimmed(line.substr(at + note_separator.size())));
    return line.substr(0, at);
}

// The English text with its directives blanked, so that "%2zStatement"
// reads as the word "Statement".
std::string without_directives(std::string_view text) {
    std::string out(text);
    notation::Scanner scanner(text.data(), text.size());
    notation::Piece p;
    for (scanner.next(p); p.kind != notation::PieceKind::end; scanner.next(p))
        if (p.kind != notation::PieceKind::literal && p.kind != notation::PieceKind::not_well_formed)
            out.replace(p.offset, p.length, p.length, ' ');
    return out;
}

// The translation as its words are read: break marks, which add no
// character, left out (a rendering split by one, "リザルト%wセット", is
// still written), every other directive a blank ("%nSQL" holds "SQL").
std::string translation_words(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    notation::Scanner scanner(text.data(), text.size());
    notation::Piece p;
    for (scanner.next(p); p.kind != notation::PieceKind::end; scanner.next(p)) {
        if (p.kind == notation::PieceKind::literal || p.kind == notation::PieceKind::not_well_formed)
            out.append(text.substr(p.offset, p.length));
        else if (p.kind != notation::PieceKind::break_mark)
            out += ' ';
    }
    return out;
}

void read_line(const std::string &path, std::size_t number, std::string_view line, Glossary &glossary,
               Diagnostics &diags) {
    line = trimmed(line);
    if (line.starts_with(exception_lead)) {
        GlossaryException e;
        e.line = number;
        const std::string_view rest = trimmed(body_of(line.substr(exception_lead.size()), e.reason));
        const char *end = rest.data() + rest.size();
        const auto [after_key, ec] = std::from_chars(rest.data(), end, e.key);
        e.term = std::string(trimmed(std::string_view(after_key, static_cast<std::size_t>(end - after_key))));
        if (ec != std::errc() || e.key < 1 || after_key == end || *after_key != ' ' || e.term.empty() ||
            e.reason.empty()) {
            diags.warning(path, number, "not a glossary exception; write \"# Glossary exception: KEY ENGLISH -- REASON\"");
            return;
        }
        glossary.exceptions.push_back(std::move(e));
        return;
    }
    if (!line.starts_with("# Glossary")) return; // a note for translators
    GlossaryTerm term;
    term.line = number;
    if (!line.starts_with(term_lead)) {
        diags.warning(path, number, "not a glossary line; " + std::string(term_form));
        return;
    }
    const std::string_view body = body_of(line.substr(term_lead.size()), term.note);
    const std::size_t equals = body.find(" = ");
    if (equals != std::string_view::npos) {
        term.english = split_list(body.substr(0, equals));
        term.renderings = split_list(body.substr(equals + 3));
    }
    if (term.english.empty() || term.renderings.empty()) {
        diags.warning(path, number, "not a glossary line; " + std::string(term_form));
        return;
    }
    glossary.terms.push_back(std::move(term));
}

// ASCII letters in lower case; every other byte as it is.
std::string folded(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = lower(c);
    return out;
}

bool has_lower_case(std::string_view s) {
    for (char c : s)
        if (c >= 'a' && c <= 'z') return true;
    return false;
}

// `form` in `text` (directives blanked) as words of their own and outside
// option words; `folded_text` and `folded_form` are the two folded. An
// occurrence in capitals (RENAME TABLE, CLI LOAD, USER) is a keyword or
// name, which stays in ASCII, unless the glossary writes the form in
// capitals too.
bool holds_folded_term(const std::string &text, const std::string &folded_text, std::string_view form,
                       const std::string &folded_form) {
    if (form.empty()) return false;
    const bool capitals_count = !has_lower_case(form);
    for (std::size_t at = folded_text.find(folded_form); at != std::string::npos;
         at = folded_text.find(folded_form, at + 1)) {
        const std::size_t end = at + form.size();
        if (at > 0 && is_letter_or_digit(text[at - 1])) continue;
        if (end < text.size() && is_letter_or_digit(text[end])) continue;
        // Inside an option word (BL_TABLE=, INSERT_SQL=YES) it names the
        // option, which stays unchanged, not the thing.
        std::size_t first = at, last = end;
        while (first > 0 && is_word_char(text[first - 1])) --first;
        while (last < text.size() && is_word_char(text[last])) ++last;
        if (std::string_view(text).substr(first, last - first).find_first_of("_=") != std::string_view::npos) continue;
        if (!capitals_count && !has_lower_case(std::string_view(text).substr(at, form.size()))) continue;
        return true;
    }
    return false;
}

// Letters of the alphabetic scripts the editions write: ASCII and the
// Latin letters up to Latin Extended-B. A rendering in them is a word, so
// "table" is not found in "tableau"; Hangul and CJK attach particles and
// endings, so their renderings are found anywhere.
bool is_latin_letter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

char32_t first_code_point(std::string_view s, std::size_t at) {
    const auto cp = common::code_point_at(s, at);
    return cp ? cp->value : 0;
}

char32_t code_point_before(std::string_view s, std::size_t at) {
    std::size_t start = at;
    while (start > 0 && at - start < 4) {
        --start;
        if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) return first_code_point(s, start);
    }
    return 0;
}

// `rendering` (folded) in `text` (folded), its Latin letters at its ends
// not running on into more of them.
bool holds_folded_rendering(std::string_view text, std::string_view rendering) {
    if (rendering.empty()) return false;
    const bool latin_start = is_latin_letter(first_code_point(rendering, 0));
    const bool latin_end = is_latin_letter(code_point_before(rendering, rendering.size()));
    for (std::size_t at = text.find(rendering); at != std::string_view::npos; at = text.find(rendering, at + 1)) {
        const std::size_t end = at + rendering.size();
        if (latin_start && is_latin_letter(code_point_before(text, at))) continue;
        if (latin_end && end < text.size() && is_latin_letter(first_code_point(text, end))) continue;
        return true;
    }
    return false;
}

} // namespace

bool Glossary::excepted(int key, const GlossaryTerm &term) const {
    for (const GlossaryException &e : exceptions)
        if (e.key == key)
            for (const std::string &form : term.english)
                if (same_ignoring_case(e.term, form)) return true;
    return false;
}

Glossary parse_glossary(const std::string &path, std::string_view text, Diagnostics &diags) {
    Glossary glossary;
    std::size_t number = 0, pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        read_line(path, ++number, text.substr(pos, stop - pos), glossary, diags);
        if (end == std::string_view::npos) break;
        pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return glossary;
}

Glossary read_glossary(const PoFile &po, Diagnostics &diags) {
    if (!po.source) return {};
    const std::string &text = po.source->text();
    // The comments above the header, or above the first entry when there
    // is no header.
    std::size_t before_line = 0;
    if (po.has_header) before_line = po.header_line;
    else if (!po.entries.empty()) before_line = po.entries.front().line();
    if (before_line == 0) return {};
    std::size_t pos = 0;
    for (std::size_t line = 1; line < before_line && pos < text.size(); ++line) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            pos = text.size();
            break;
        }
        pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return parse_glossary(po.path, std::string_view(text).substr(0, pos), diags);
}

void check_glossary(const Glossary &glossary, const std::string &locale, int key, const std::string &english,
                    const std::string &text, const std::string &path, std::size_t line, Diagnostics &diags) {
    if (glossary.terms.empty()) return;
    // Each text folded once: a hostile translation may be megabytes long.
    const std::string english_words = without_directives(english);
    const std::string folded_english = folded(english_words);
    const std::string translation = folded(translation_words(text));
    for (const GlossaryTerm &term : glossary.terms) {
        const std::string *found = nullptr;
        for (const std::string &form : term.english)
            if (holds_folded_term(english_words, folded_english, form, folded(form))) {
                found = &form;
                break;
            }
        if (found == nullptr || glossary.excepted(key, term)) continue;
        bool rendered = false;
        for (const std::string &r : term.renderings)
            rendered = rendered || holds_folded_rendering(translation, folded(r));
        if (rendered) continue;
        std::string renderings;
        for (const std::string &r : term.renderings) renderings += (renderings.empty() ? "" : " or ") + r;
        diags.warning(path, line,
                      locale + " key " + std::to_string(key) + ": the English text says \"" + *found +
                          "\", which the glossary (line " + std::to_string(term.line) + ") renders " + renderings +
                          ", and the translation holds none of that; use the glossary's term, add the form used as "
                          "a rendering, or write \"# Glossary exception: " + std::to_string(key) + " " + *found +
                          " -- REASON\"");
    }
}

} // namespace qzcc
