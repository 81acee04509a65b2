// The scanner's reading of one directive, as templates over the piece it
// fills: the notation's Piece, or a piece of the same member names that a
// renderer hands on as it stands (filled once, in place: a copy read back
// right after the scanner's narrow stores would wait for each of them).
// Included by scanner.h alone.
#pragma once

#include <climits>

namespace notation {
namespace scanning {

inline bool is_conversion(char c) { return c == 's' || c == 'd' || c == 'b' || c == 'l'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline constexpr const char *stray_problem = "stray percent sign: it begins no directive of the notation";
inline constexpr const char *star_form_problem = "a numbered star form is written %@#A*#Bs";
inline constexpr const char *plain_star_problem = "the star form %*s has no numbered form; write it plain";
inline constexpr const char *number_problem = "a numbered form needs an argument number from 1 to 99 after '#'";
inline constexpr const char *numbered_shape_problem =
    "a numbered form is %#N followed by the conversion letter, or by ',' and the rest of the plain form";
inline constexpr const char *numbered_body_problem =
    "after '%#N,' comes what stands between % and the conversion letter in the plain form, then the letter "
    "(e.g. %#2,31b)";

// A piece with nothing read into it (no width, no precision).
template <class P>
void clear(P &p) {
    p = P{};
    p.width = -1;
    p.precision = -1;
}

template <class P>
void set_kind(P &p, PieceKind kind) {
    p.kind = static_cast<decltype(p.kind)>(kind);
}

// The plain form's body, for a piece that keeps it.
template <class P>
void set_body(P &p, std::size_t offset, std::size_t length) {
    if constexpr (requires { p.body_offset; }) {
        p.body_offset = offset;
        p.body_length = length;
    }
}

} // namespace scanning

// A run of digits as a count, saturating: a width of a thousand digits is
// read whole (the reading stays linear) and reads as INT_MAX.
inline int Scanner::read_count(std::size_t &i) const {
    int value = 0;
    for (; scanning::is_digit(at(i)); ++i) {
        const int digit = at(i) - '0';
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    }
    return value;
}

// Reads [@][*][width][.precision][l]conv at `i`; on success fills the
// parts, tells the body's length and moves `i` past the conversion letter.
template <class P>
[[gnu::always_inline]] inline bool Scanner::read_body(std::size_t &i, P &p, std::size_t &body_length) const {
    using namespace scanning;
    std::size_t j = i;
    p.at_sign = at(j) == '@';
    if (p.at_sign) ++j;
    p.star = at(j) == '*';
    if (p.star) ++j;
    if (is_digit(at(j))) p.width = read_count(j);
    if (at(j) == '.') {
        ++j;
        if (!is_digit(at(j))) return false;
        p.precision = read_count(j);
    }
    if (at(j) == 'l' && is_conversion(at(j + 1))) { // a size letter
        p.size_letter = 'l';
        ++j;
    }
    if (!is_conversion(at(j))) return false;
    if (p.star && at(j) != 's') return false;
    body_length = j - i;
    set_body(p, i, body_length);
    p.conversion = at(j);
    i = j + 1;
    return true;
}

// Reads a decimal argument number (1 to 99, no leading zero): a digit
// from 1, perhaps a second, and no third.
inline bool Scanner::read_number(std::size_t &i, int &number) const {
    using scanning::is_digit;
    const char first = at(i);
    if (first < '1' || first > '9') return false;
    const char second = at(i + 1);
    if (!is_digit(second)) {
        number = first - '0';
        i += 1;
        return true;
    }
    if (is_digit(at(i + 2))) return false;
    number = (first - '0') * 10 + (second - '0');
    i += 2;
    return true;
}

// A numbered form from the '#' or '@' after its percent sign (at `j`):
// %#N conv, %#N,<body>conv or %@#A*#Bs. Sets `end` past it, or returns
// the problem that makes it none.
template <class P>
[[gnu::always_inline]] inline const char *Scanner::read_numbered(std::size_t j, P &p, std::size_t &end) const {
    using namespace scanning;
    p.numbered = true;
    const bool star_form = at(j) == '@';
    std::size_t k = j + (star_form ? 2 : 1);
    if (!read_number(k, p.argument)) return number_problem;
    const bool star_next = at(k) == '*' && at(k + 1) == '#';
    if (star_form) {
        if (!star_next) return star_form_problem;
        k += 2;
        if (!read_number(k, p.star_argument) || at(k) != 's') return star_form_problem;
        p.at_sign = p.star = true;
        p.conversion = 's';
        end = k + 1;
        return nullptr;
    }
    if (star_next) return plain_star_problem;
    if (is_conversion(at(k))) {
        p.conversion = at(k);
        end = k + 1;
        return nullptr;
    }
    if (at(k) != ',') return numbered_shape_problem;
    ++k;
    std::size_t body_length = 0;
    if (!read_body(k, p, body_length) || body_length == 0) return numbered_body_problem;
    if (p.star) return p.at_sign && body_length == 2 ? star_form_problem : plain_star_problem;
    end = k;
    return nullptr;
}

template <class P>
[[gnu::always_inline]] inline void Scanner::next_directive(P &p) {
    using namespace scanning;
    clear(p);
    const std::size_t start = position_;
    p.offset = start;
    const std::size_t j = start + 1;
    const char c = at(j);
    std::size_t end = 0;
    PieceKind kind;
    const char *problem = nullptr;
    // The numbered forms first, the editions' most common; no other test
    // below takes a '#' or an "@#".
    if (c == '#' || (c == '@' && at(j + 1) == '#')) {
        problem = read_numbered(j, p, end);
        kind = problem ? PieceKind::not_well_formed : PieceKind::argument;
    } else if (c == 'n') {
        kind = PieceKind::line_break;
        end = j + 1;
    } else if (c == 'w') {
        kind = PieceKind::break_mark;
        end = j + 1;
    } else if (c >= '1' && c <= '3' && at(j + 1) == 'z') {
        kind = PieceKind::class_prefix;
        p.class_digit = c - '0';
        end = j + 2;
    } else if (c == '1' && !is_letter(at(j + 1)) && !is_digit(at(j + 1)) && at(j + 1) != '.') {
        kind = PieceKind::bare_one;
        end = j + 1;
    } else {
        end = j;
        std::size_t body_length = 0;
        const bool read = read_body(end, p, body_length);
        kind = read ? PieceKind::argument : PieceKind::not_well_formed;
        if (!read) problem = stray_problem;
        else {
            // Counted without overflow, however many a text holds.
            p.argument = next_plain_;
            if (p.star) p.star_argument = next_plain_ < INT_MAX ? next_plain_ + 1 : INT_MAX;
            const int taken = p.star ? 2 : 1;
            next_plain_ = next_plain_ > INT_MAX - taken ? INT_MAX : next_plain_ + taken;
        }
    }
    if (kind == PieceKind::not_well_formed) {
        // Only the percent sign: the bytes after it are read again, as the
        // text's own or as the next directive.
        clear(p);
        set_kind(p, PieceKind::not_well_formed);
        p.offset = start;
        p.length = 1;
        p.problem = problem;
        position_ = start + 1;
        return;
    }
    set_kind(p, kind);
    p.length = end - start;
    position_ = end;
}

} // namespace notation
