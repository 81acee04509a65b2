#include "notation/directives.h"

#include <array>

namespace qzcc {
namespace {

bool is_conversion(char c) { return c == 's' || c == 'd' || c == 'b' || c == 'l'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads [@][*][width][.precision][l]conv at `i`; on success sets body and
// conversion and moves `i` past the conversion letter.
bool read_body(std::string_view t, std::size_t &i, std::string &body, char &conversion) {
    std::size_t j = i;
    if (j < t.size() && t[j] == '@') ++j;
    if (j < t.size() && t[j] == '*') ++j;
    while (j < t.size() && is_digit(t[j])) ++j;
    if (j < t.size() && t[j] == '.') {
        ++j;
        if (j >= t.size() || !is_digit(t[j])) return false;
        while (j < t.size() && is_digit(t[j])) ++j;
    }
    if (j + 1 < t.size() && t[j] == 'l' && is_conversion(t[j + 1])) ++j; // size letter
    if (j >= t.size() || !is_conversion(t[j])) return false;
    body = std::string(t.substr(i, j - i));
    conversion = t[j];
    if (body.find('*') != std::string::npos && conversion != 's') return false;
    i = j + 1;
    return true;
}

// Reads a decimal argument number (1 to 99, no leading zero).
bool read_number(std::string_view t, std::size_t &i, int &number) {
    std::size_t j = i;
    while (j < t.size() && is_digit(t[j])) ++j;
    if (j == i || j - i > 2 || t[i] == '0') return false;
    number = j - i == 1 ? t[i] - '0' : (t[i] - '0') * 10 + (t[i + 1] - '0');
    i = j;
    return true;
}

constexpr const char *star_form_problem = "a numbered star form is written %@#A*#Bs";
constexpr const char *plain_star_problem = "the star form %*s has no numbered form; write it plain";

// Where a directive read ends, or the problem that makes it none.
struct Reading {
    std::size_t end = 0;
    const char *problem = nullptr;
};

bool holds_at(std::string_view t, std::size_t i, const char *what) { return t.substr(std::min(i, t.size()), 2) == what; }

// %@#A*#Bs, from the star after A (at `k`).
Reading read_numbered_star(std::string_view t, std::size_t k, Directive &d) {
    if (!holds_at(t, k, "*#")) return {0, star_form_problem};
    k += 2;
    if (!read_number(t, k, d.second_number) || k >= t.size() || t[k] != 's') return {0, star_form_problem};
    d.body = "@*";
    d.conversion = 's';
    return {k + 1};
}

// A numbered form from the '#' or '@' after its percent sign (at `j`):
// %#N conv, %#N,<body>conv or %@#A*#Bs.
Reading read_numbered(std::string_view t, std::size_t j, Directive &d) {
    d.numbered = true;
    const bool star_form = t[j] == '@';
    std::size_t k = j + (star_form ? 2 : 1);
    if (!read_number(t, k, d.number)) return {0, "a numbered form needs an argument number from 1 to 99 after '#'"};
    if (star_form) return read_numbered_star(t, k, d);
    if (holds_at(t, k, "*#")) return {0, plain_star_problem};
    if (k < t.size() && is_conversion(t[k])) {
        d.conversion = t[k];
        return {k + 1};
    }
    if (k >= t.size() || t[k] != ',')
        return {0, "a numbered form is %#N followed by the conversion letter, or by ',' and the rest of the "
                   "plain form"};
    ++k;
    if (!read_body(t, k, d.body, d.conversion) || d.body.empty())
        return {0, "after '%#N,' comes what stands between % and the conversion letter in the plain form, then "
                   "the letter (e.g. %#2,31b)"};
    if (d.star()) return {0, d.body == "@*" ? star_form_problem : plain_star_problem};
    return {k};
}

} // namespace

std::vector<Directive> ParsedText::arguments() const {
    std::vector<Directive> out;
    for (const Directive &d : directives)
        if (d.kind == Directive::Kind::argument) out.push_back(d);
    return out;
}

int ParsedText::argument_count() const { return argument_total; }

int ParsedText::count(Directive::Kind kind) const { return kind_counts[static_cast<int>(kind)]; }

ParsedText parse_directives(std::string_view t) {
    ParsedText out;
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] != '%') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        Directive d{};
        d.offset = start;
        std::size_t j = i + 1;
        auto done = [&](Directive::Kind kind, std::size_t end) {
            d.kind = kind;
            d.length = end - start;
            ++out.directive_count;
            ++out.kind_counts[static_cast<int>(kind)];
            out.argument_total += d.argument_count();
            if (out.directives.size() < ParsedText::max_directives) out.directives.push_back(d);
            i = end;
        };
        auto stray = [&](const char *message) {
            if (out.problem_count++ < ParsedText::max_problems) out.problems.push_back({start, message});
            i = start + 1;
        };
        char c = j < t.size() ? t[j] : '\0';
        if (c == 'n') {
            done(Directive::Kind::line_break, j + 1);
        } else if (c == 'w') {
            done(Directive::Kind::break_mark, j + 1);
        } else if (c >= '1' && c <= '3' && j + 1 < t.size() && t[j + 1] == 'z') {
            d.class_digit = c - '0';
            done(Directive::Kind::class_prefix, j + 2);
        } else if (c == '1' && (j + 1 >= t.size() || (!is_letter(t[j + 1]) && !is_digit(t[j + 1]) &&
                                                      t[j + 1] != '.'))) {
            done(Directive::Kind::bare_one, j + 1);
        } else if (c == '#' || (c == '@' && j + 1 < t.size() && t[j + 1] == '#')) {
            const Reading r = read_numbered(t, j, d);
            if (r.problem != nullptr) stray(r.problem);
            else done(Directive::Kind::argument, r.end);
        } else {
            std::size_t k = j;
            if (!read_body(t, k, d.body, d.conversion)) {
                stray("stray percent sign: it begins no directive of the notation");
                continue;
            }
            done(Directive::Kind::argument, k);
        }
    }
    return out;
}

std::string numbered_form(const Directive &plain, int number) {
    if (plain.body == "@*")
        return "%@#" + std::to_string(number) + "*#" + std::to_string(number + 1) + "s";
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
        if (d.kind != Directive::Kind::argument || d.numbered) continue;
        out.append(text, pos, d.offset - pos);
        out += numbered_form(d, number);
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
    const std::string form = d.plain_form();
    for (const char *f : forms)
        if (form == f) return true;
    return false;
}

} // namespace qzcc
