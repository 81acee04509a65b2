/*
 * Turns the scanner's pieces into Directive records that own their text, and rewrites plain
 * directives as numbered ones. parse_directives makes the single pass that fills the records and
 * totals; rewrite_numbered then uses the recorded offsets to splice new spellings into the
 * original text.
 */
#include "notation/directives.h"

#include <array>
#include <utility>

#include "notation/scanner.h"

namespace qzcc {
namespace {

// The default stands for argument alone: parse_directives has dealt with end, literal and
// not_well_formed pieces before it calls this.
Directive::Kind directive_kind(notation::PieceKind kind) {
    switch (kind) {
    case notation::PieceKind::line_break: return Directive::Kind::line_break;
    case notation::PieceKind::class_prefix: return Directive::Kind::class_prefix;
    case notation::PieceKind::bare_one: return Directive::Kind::bare_one;
    case notation::PieceKind::break_mark: return Directive::Kind::break_mark;
    default: return Directive::Kind::argument;
    }
}

} // namespace

// Draws on the kept directives only, and a star form is one entry here but two in
// argument_count(), so the two sizes can differ.
std::vector<Directive> ParsedText::arguments() const {
    std::vector<Directive> out;
    for (const Directive &d : directives)
        if (d.kind == Directive::Kind::argument) out.push_back(d);
    return out;
}

int ParsedText::argument_count() const { return argument_total; }

// The enumerator's value is the index, so a new Kind needs a larger kind_counts.
int ParsedText::count(Directive::Kind kind) const { return kind_counts[static_cast<int>(kind)]; }

ParsedText parse_directives(std::string_view t) {
    ParsedText out;
    notation::Scanner scanner(t.data(), t.size());
    notation::Piece p;
    for (scanner.next(p); p.kind != notation::PieceKind::end; scanner.next(p)) {
        if (p.kind == notation::PieceKind::literal) continue;
        if (p.kind == notation::PieceKind::not_well_formed) {
            if (out.problem_count++ < ParsedText::max_problems) out.problems.push_back({p.offset, p.problem});
            continue;
        }
        Directive d{};
        d.kind = directive_kind(p.kind);
        d.offset = p.offset;
        d.length = p.length;
        if (p.kind == notation::PieceKind::argument) {
            // The numbered star form's body is not one run of the text.
            d.body = p.numbered && p.star ? std::string("@*") : std::string(t.substr(p.body_offset, p.body_length));
            d.conversion = p.conversion;
            d.numbered = p.numbered;
            // A plain form keeps number 0, although the scanner has counted one for it.
            if (p.numbered) {
                d.number = p.argument;
                d.second_number = p.star_argument;
            }
        }
        d.class_digit = p.class_digit;
        ++out.directive_count;
        ++out.kind_counts[static_cast<int>(d.kind)];
        // argument_count() looks for the star in d.body, so this must come after the body is set
        // and before d is moved away.
        out.argument_total += d.argument_count();
        if (out.directives.size() < ParsedText::max_directives) out.directives.push_back(std::move(d));
    }
    return out;
}

std::string numbered_form(const Directive &plain, int number) {
    if (plain.body == "@*")
        return "%@#" + std::to_string(number) + "*#" + std::to_string(number + 1) + "s";
    // Only the plain star form %*s, perhaps with a width or precision, gets here.
    if (plain.star()) return plain.plain_form();
    std::string out = "%#" + std::to_string(number);
    if (!plain.body.empty()) out += "," + plain.body;
    return out + plain.conversion;
}

std::string rewrite_numbered(const std::string &text) {
    const ParsedText parsed = parse_directives(text);
    std::string out;
    std::size_t pos = 0;
    int number = 1;
    for (const Directive &d : parsed.directives) {
        // A skipped directive leaves pos where it was, so the next append copies it unchanged; it
        // does not advance number either.
        if (d.kind != Directive::Kind::argument || d.numbered) continue;
        out.append(text, pos, d.offset - pos);
        out += numbered_form(d, number);
        // A star form uses two numbers even when its spelling stays: "%s %*s %d" becomes "%#1s %*s
        // %#4d".
        number += d.argument_count();
        pos = d.offset + d.length;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

bool is_master_form(const Directive &d) {
    if (d.numbered) return false;
    switch (d.kind) {
    case Directive::Kind::line_break:
    case Directive::Kind::class_prefix:
    case Directive::Kind::bare_one: return true;
    case Directive::Kind::break_mark: return false;
    case Directive::Kind::argument: break;
    }
    static constexpr std::array<const char *, 9> forms = {
        "%s", "%d", "%@ld", "%@ll", "%31b", "%8b", "%.31s", "%@*s", "%*s"};
    // The whole spelling is compared, so a width counts too: %31b passes and %30b does not.
    const std::string form = d.plain_form();
    for (const char *f : forms)
        if (form == f) return true;
    return false;
}

} // namespace qzcc
