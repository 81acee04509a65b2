#include "qzcc/pseudo_edition.h"

#include <algorithm>
#include <new>
#include <vector>

#include "common/utf8.h"
#include "notation/directives.h"
#include "output_file/output_file.h"
#include "qzlex731.h"
#include "rules/diagnostics.h"
#include "rules/edition.h"
#include "rules/master.h"
#include "rules/po_file.h"

namespace qzcc {
namespace {

// One accented look-alike per ASCII letter, each a single precomposed
// character of one column, so that a report's columns stay where they are.
constexpr char32_t accented_capitals[26] = {
    0x00C5, 0x1E02, 0x00C7, 0x010E, 0x00C9, 0x1E1E, 0x011C, 0x0124, 0x00CE, 0x0134, 0x0136, 0x013B, 0x1E40,
    0x00D1, 0x00D6, 0x1E56, 0x024A, 0x0154, 0x0160, 0x0162, 0x00DB, 0x1E7C, 0x0174, 0x1E8A, 0x00DD, 0x017D};
constexpr char32_t accented_small[26] = {
    0x00E5, 0x1E03, 0x00E7, 0x010F, 0x00E9, 0x1E1F, 0x011D, 0x0125, 0x00EE, 0x0135, 0x0137, 0x013C, 0x1E41,
    0x00F1, 0x00F6, 0x1E57, 0x024B, 0x0155, 0x0161, 0x0163, 0x00FB, 0x1E7D, 0x0175, 0x1E8B, 0x00FD, 0x017E};

constexpr char32_t opening_bracket = 0x27E6, closing_bracket = 0x27E7; // ⟦ ⟧
// A break mark follows one of the marks an edition breaks after.
constexpr char32_t break_comma = 0x3001;
constexpr int max_break_marks = 7;
constexpr const char *padding_words[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A word in capitals ("UPDATE", "NULL", "ODBC", "DB2", "S"): an SQL keyword,
// a name or a value, which the host's user types as it stands.
bool is_capital_word(std::string_view w) {
    bool capital = false;
    for (char c : w) {
        if (c >= 'a' && c <= 'z') return false;
        capital = capital || (c >= 'A' && c <= 'Z');
    }
    return capital;
}

std::string accent_letter(char c) {
    return common::encode_utf8(c >= 'a' ? accented_small[c - 'a'] : accented_capitals[c - 'A']);
}

// The text with every ASCII letter accented, except in directives, option
// words and words in capitals.
std::string accented(const std::string &text) {
    std::vector<bool> keep(text.size(), false);
    for (const Directive &d : parse_directives(text).directives)
        std::fill_n(keep.begin() + static_cast<std::ptrdiff_t>(d.offset), d.length, true);
    for (const Word &w : text_words(text))
        if (is_option_word(w.text) || is_capital_word(w.text))
            std::fill_n(keep.begin() + static_cast<std::ptrdiff_t>(w.offset), w.text.size(), true);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        out += !keep[i] && is_ascii_letter(text[i]) ? accent_letter(text[i]) : std::string(1, text[i]);
    return out;
}

// What a host shows of a text: its characters outside the directives.
std::size_t shown_characters(const std::string &text) {
    std::vector<bool> directive(text.size(), false);
    for (const Directive &d : parse_directives(text).directives)
        std::fill_n(directive.begin() + static_cast<std::ptrdiff_t>(d.offset), d.length, true);
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        n += !directive[i] && (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return n;
}

struct Span {
    std::size_t begin, end;
};

bool holds_argument(const ParsedText &parsed, Span span) {
    for (const Directive &d : parsed.directives)
        if (d.kind == Directive::Kind::argument && d.offset >= span.begin && d.offset < span.end) return true;
    return false;
}

// One line of a text whose arguments all stand on it, with the clause that
// holds its last arguments put first: "A %#1s: B %#2s." becomes
// "B %#2s: A %#1s.". The clauses are split at the last ". ", ", ", ": ",
// "; " or "/" between two arguments, so each argument keeps its words;
// where none stands between them, the two last arguments change places.
std::string clauses_rotated(const std::string &line) {
    std::size_t from = 0;
    const ParsedText whole = parse_directives(line);
    if (!whole.directives.empty() && whole.directives[0].kind == Directive::Kind::class_prefix &&
        whole.directives[0].offset == 0)
        from = whole.directives[0].length;
    while (from < line.size() && line[from] == ' ') ++from;
    const std::string lead = line.substr(0, from), body = line.substr(from);
    const std::vector<Directive> args = parse_directives(body).arguments();
    for (std::size_t i = args.size() - 1; i >= 1; --i) {
        const std::size_t gap_begin = args[i - 1].offset + args[i - 1].length, gap_end = args[i].offset;
        std::size_t cut = std::string::npos, resume = 0;
        for (std::size_t j = gap_end - 1; j + 1 > gap_begin && cut == std::string::npos; --j) {
            if (std::string_view(".,:;").find(body[j]) == std::string_view::npos || j + 1 >= gap_end ||
                body[j + 1] != ' ')
                continue;
            cut = j;
            resume = j + 1;
            while (resume < gap_end && body[resume] == ' ') ++resume;
        }
        if (cut == std::string::npos && body[gap_begin] == '/') cut = gap_begin, resume = gap_begin + 1;
        if (cut == std::string::npos) continue;
        std::string tail = body.substr(resume), stop;
        if (tail.ends_with('.')) {
            tail.pop_back();
            stop = ".";
        }
        return lead + tail + body.substr(cut, resume - cut) + body.substr(0, cut) + stop;
    }
    const Directive &a = args[args.size() - 2], &b = args.back();
    return lead + body.substr(0, a.offset) + body.substr(b.offset, b.length) +
           body.substr(a.offset + a.length, b.offset - a.offset - a.length) + body.substr(a.offset, a.length) +
           body.substr(b.offset + b.length);
}

// A text of two or more argument directives in numbered form, taking its
// arguments in another order than the English: where they stand on two or
// more lines (%n), the last two lines with arguments change places, words
// and all, so that a report's lines keep their labels and columns; where
// they share one line, its clauses are rotated.
std::string reordered(const std::string &numbered) {
    const ParsedText parsed = parse_directives(numbered);
    std::vector<Span> lines;
    std::size_t start = 0;
    for (const Directive &d : parsed.directives)
        if (d.kind == Directive::Kind::line_break) {
            lines.push_back({start, d.offset});
            start = d.offset + d.length;
        }
    lines.push_back({start, numbered.size()});
    std::vector<std::size_t> with_arguments;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (holds_argument(parsed, lines[i])) with_arguments.push_back(i);

    std::vector<std::string> content;
    for (const Span &s : lines) content.push_back(numbered.substr(s.begin, s.end - s.begin));
    if (with_arguments.size() >= 2) {
        // The blank after a %n stays where it is; what follows it moves.
        auto lead = [&](std::size_t i) { return i > 0 && content[i].starts_with(' ') ? 1u : 0u; };
        const std::size_t a = with_arguments[with_arguments.size() - 2], b = with_arguments.back();
        const std::string first = content[a].substr(lead(a)), second = content[b].substr(lead(b));
        content[a] = content[a].substr(0, lead(a)) + second;
        content[b] = content[b].substr(0, lead(b)) + first;
    } else {
        content[with_arguments[0]] = clauses_rotated(content[with_arguments[0]]);
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += content[i];
        if (i + 1 < lines.size()) out += numbered.substr(lines[i].end, lines[i + 1].begin - lines[i].end);
    }
    return out;
}

} // namespace

std::string pseudo_text(const std::string &english, int key, const EditionProfile &profile) {
    const ParsedText parsed = parse_directives(english);
    std::string text = parsed.arguments().size() >= 2 ? reordered(rewrite_numbered(english)) : english;
    text = accented(text);

    // The class prefix stays first and a closing %n last; the brackets
    // enclose what lies between.
    std::string prefix, closing;
    const ParsedText marks = parse_directives(text);
    if (!marks.directives.empty() && marks.directives.front().kind == Directive::Kind::class_prefix &&
        marks.directives.front().offset == 0)
        prefix = text.substr(0, marks.directives.front().length);
    if (text.ends_with("%n") && !marks.directives.empty() &&
        marks.directives.back().kind == Directive::Kind::line_break &&
        marks.directives.back().offset + 2 == text.size())
        closing = "%n";
    std::string core = text.substr(prefix.size(), text.size() - prefix.size() - closing.size());

    // A third longer than the English, brackets included; in a key that may
    // hold break marks the padding words are joined by them alone, so that
    // a host that wraps must break there.
    const std::size_t wanted = (shown_characters(english) + 2) / 3;
    const bool breaks = profile.break_keys.count(key) != 0;
    std::size_t added = 2, words = 0;
    int break_marks = 0;
    while (added < wanted || (breaks && words < 2)) {
        std::string separator = " ";
        if (words == 0) separator = core.ends_with(' ') ? "" : " ";
        else if (breaks && break_marks < max_break_marks) separator = common::encode_utf8(break_comma) + "%w", ++break_marks;
        const std::string word = accented(padding_words[words % std::size(padding_words)]);
        core += separator + word;
        added += shown_characters(separator) + shown_characters(word);
        ++words;
    }
    return prefix + common::encode_utf8(opening_bracket) + core + common::encode_utf8(closing_bracket) + closing;
}

namespace {

std::string po_quoted(const std::string &s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string pseudo_catalog(const Master &master, const EditionProfile &profile) {
    std::string out = std::string(pseudo_catalog_marker) + "\n";
    out += "# Made again by every build; change the master or qzcc, not this file.\n"
           "msgid \"\"\n"
           "msgstr \"\"\n"
           "\"Project-Id-Version: qzlex731\\n\"\n"
           "\"Language-Team: " + profile.language + "\\n\"\n"
           "\"Language: " + profile.locale + "\\n\"\n"
           "\"MIME-Version: 1.0\\n\"\n"
           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
           "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    for (const MasterEntry &m : master.entries) {
        out += "\nmsgctxt " + po_quoted(std::to_string(m.set) + ":" + std::to_string(m.key)) + "\n";
        out += "msgid " + po_quoted(m.text) + "\n";
        // A key that stays English in every edition stays so here too.
        out += "msgstr " + po_quoted(m.english_everywhere ? std::string() : pseudo_text(m.text, m.key, profile)) + "\n";
    }
    return out;
}

// The arguments of every text of two or more argument directives stand in
// another order than the English; the rules have checked the rest.
void check_reordered(const Edition &edition, const Master &master, const std::string &path, Diagnostics &diags) {
    for (std::size_t i = 0; i < edition.texts.size() && i < master.entries.size(); ++i) {
        const MasterEntry &m = master.entries[i];
        if (m.english_everywhere || parse_directives(m.text).arguments().size() < 2) continue;
        std::vector<int> numbers;
        for (const Directive &d : parse_directives(edition.texts[i].text).arguments()) numbers.push_back(d.number);
        if (std::is_sorted(numbers.begin(), numbers.end()))
            diags.error(path, 0, edition.locale + " key " + std::to_string(m.key) +
                                     ": the pseudo text takes its arguments in English order");
    }
}

int pseudo(const std::string &master_path, const std::string &editions, const std::string &locale,
           const std::string &output) {
    Diagnostics diags;
    auto failed = [&] {
        output_file::remove_if_written_by_us(output, pseudo_catalog_marker);
        return finish(diags, "nothing written");
    };
    const std::string refusal = output_file::refusal(output, {master_path, editions});
    if (!refusal.empty()) {
        diags.error(output, 0, "the output " + refusal);
        return finish(diags, "nothing written");
    }
    const Master master = load_master(master_path, {}, diags);
    const std::vector<EditionProfile> profiles = read_profiles(editions, diags);
    if (diags.has_errors()) return failed();
    const EditionProfile *profile = find_profile(profiles, locale);
    if (profile == nullptr) {
        diags.error(editions, 0, "no edition \"" + locale + "\" in the table");
        return failed();
    }
    if (!profile->pseudo) {
        diags.error(editions, 0, "edition " + locale + " is not a pseudo edition (its exceptions do not say pseudo); "
                                 "its catalog is written by translators");
        return failed();
    }
    const std::string catalog = pseudo_catalog(master, *profile);
    // The catalog is held to every rule of an edition before it is
    // written: a text the generator got wrong stops the build here.
    const PoFile po = parse_po(output, catalog, diags);
    const Edition edition = compose_edition(master, &po, *profile, diags);
    check_reordered(edition, master, output, diags);
    const bool warned = std::any_of(diags.all().begin(), diags.all().end(), [](const Diagnostic &d) {
        return d.severity == Diagnostic::Severity::warning;
    });
    if (warned) diags.error(output, 0, "the pseudo catalog is made to build without a warning; nothing of it is kept");
    if (diags.has_errors()) return failed();
    std::string error;
    if (!output_file::write_if_changed(output, catalog, error)) {
        diags.error(output, 0, error.substr(std::min(error.size(), output.size() + 2)));
        return failed();
    }
    return finish(diags);
}

} // namespace

int run_pseudo(const std::string &master, const std::string &editions, const std::string &locale,
               const std::string &output) {
    try {
        return pseudo(master, editions, locale, output);
    } catch (const std::bad_alloc &) {
        output_file::remove_if_written_by_us(output, pseudo_catalog_marker);
        throw;
    }
}

} // namespace qzcc
