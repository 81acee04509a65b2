// The one reader of the directive notation: it cuts a text into pieces
// (literal runs, directives, and a piece for a percent sign that begins no
// directive) and allocates nothing. The catalog rules (directives.h) and
// the host kit's reader and renderer both stand on it.
//
//   plain argument   %[@][*][width][.precision][l]conv   conv: s d b l
//   numbered         %#N conv              (nothing between % and conv)
//                    %#N,<body>conv        (e.g. %#2,31b  %#4,@ld)
//                    %@#A*#Bs              (the numbered star form)
//   no argument      %n  line break        %1z %2z %3z  class prefix
//                    %1  bare, no letter after the digit
//                    %w  break mark (editions only)
//
// A text is read either up to its terminating NUL, or over a given number
// of bytes (the compiler's texts). Every look-ahead reads one byte after
// another and stops at the first that does not fit, so a NUL-terminated
// text is never read past its NUL, whatever follows a percent sign.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace notation {

enum class PieceKind : unsigned char {
    end,             // no more pieces
    literal,         // a run of the text's own bytes, no percent sign in it
    argument,        // an argument directive, plain or numbered
    line_break,      // %n
    class_prefix,    // %1z %2z %3z
    bare_one,        // %1
    break_mark,      // %w
    not_well_formed, // a percent sign that begins no directive (length 1)
};

// The offset of the first '%' in text[from, size), or `size`. Sixteen
// bytes at a time where the processor compares that many at once, eight
// otherwise, each load whole inside the bounds (the last few bytes one by
// one): a search short enough to stay inline, where a call of the C
// library's would cost more than most runs of a text take to read.
inline std::size_t find_percent(const char *text, std::size_t from, std::size_t size) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i percents = _mm_set1_epi8('%');
    for (; size - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, percents)));
        if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found));
    }
#endif
    constexpr std::uint64_t ones = 0x0101010101010101u, low7 = 0x7f7f7f7f7f7f7f7fu;
    for (; size - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        const std::uint64_t x = word ^ (ones * '%'); // a zero byte where a '%' stands
        // The high bit of each byte that is zero, exactly (no borrow between bytes).
        const std::uint64_t zero = ~(((x & low7) + low7) | x | low7);
        if (zero != 0) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(zero) : std::countl_zero(zero);
            return i + static_cast<std::size_t>(bit / 8);
        }
    }
    for (; i < size; ++i)
        if (text[i] == '%') return i;
    return size;
}

struct Piece {
    PieceKind kind = PieceKind::end;
    std::size_t offset = 0; // of its first byte in the text
    std::size_t length = 0; // bytes

    // Argument directives. The argument numbers count from 1 over the
    // arguments of the text: a numbered form's are read from it, a plain
    // form's counted in reading order over the plain forms before it.
    int argument = 0;      // the first (the only one but for star forms)
    int star_argument = 0; // star forms: the second, which the star takes; else 0
    bool numbered = false;
    bool at_sign = false;
    bool star = false;
    char size_letter = 0;   // 'l' or 0
    int width = -1;         // -1 when none; digits beyond an int's range read as its maximum
    int precision = -1;     // likewise
    // Not next to size_letter: the two are written one at a time, and a
    // copy that read them as one load would wait for both stores (the
    // kit's reader copies each piece out to the host's).
    char conversion = 0;    // s d b l
    // The plain form's body (what stands between % and the conversion
    // letter: "@*", ".31", "@l") as bytes of the text; a numbered star form
    // has none in one piece, its body is "@*".
    std::size_t body_offset = 0, body_length = 0;

    int class_digit = 0; // class prefixes: 1, 2 or 3

    const char *problem = nullptr; // not_well_formed: why, one English sentence

    int argument_count() const { return kind == PieceKind::argument ? (star ? 2 : 1) : 0; }
};

class Scanner {
public:
    // A NUL-terminated text.
    explicit Scanner(const char *text) : text_(text), size_(no_size), length_(no_size) {}
    // `size` bytes; a NUL among them is a byte of a literal run.
    Scanner(const char *text, std::size_t size) : text_(text), size_(size), length_(size) {}
    // A NUL-terminated text of `length` bytes (strlen's): its runs are
    // searched within the length, and a look-ahead needs no bound, the NUL
    // stops it as it stops every look-ahead in a NUL-terminated text.
    static Scanner terminated(const char *text, std::size_t length) {
        Scanner s(text);
        s.length_ = length;
        return s;
    }
    // A NUL-terminated text, read on from `position` with the next plain
    // argument numbered `next_plain`: the state a C reader keeps.
    static Scanner resume(const char *text, std::size_t position, int next_plain) {
        Scanner s(text);
        s.position_ = position;
        s.next_plain_ = next_plain;
        return s;
    }

    // The next piece into `p`; kind end once the text is read. (Filled in
    // place: a renderer reads a piece per directive, and copying one out
    // would cost more than reading it.)
    void next(Piece &p);

    // The directive at the position, which holds a percent sign: next()
    // without its look for the end or a literal run, for a renderer that
    // has just found the percent sign itself.
    // `p` is a Piece, or a struct with the members of one that it uses
    // (scanner_directive.h).
    template <class P>
    void next_directive(P &p);

    // Moves past the literal run at the position, if one stands there,
    // and returns its length (0 before a directive or at the end): a
    // renderer that copies runs as they come takes text and directives in
    // turn, without a piece for each run.
    std::size_t skip_literal() {
        const std::size_t start = position_;
        // Directives often stand side by side ("%s%n"): no search for a
        // run that is not there.
        if (ended(start) || text_[start] == '%') return 0;
        // A text whose end only its NUL tells is searched by the C
        // library's strcspn, which stops there.
        position_ = length_ == no_size ? start + std::strcspn(text_ + start, "%") : find_percent(text_, start, length_);
        return position_ - start;
    }

    // Moves past the "%n" or "%w" at the position.
    void skip_mark() { position_ += 2; }

    std::size_t position() const { return position_; }
    int next_plain_argument() const { return next_plain_; }

private:
    static constexpr std::size_t no_size = static_cast<std::size_t>(-1);

    // The byte at `i`, 0 at the end. Called only for `i` one past a byte
    // already seen not to be the end.
    // (A NUL-terminated text's reads need no bound at all: said outright,
    // so that a renderer's copy of the scanner compiles them to loads.)
    char at(std::size_t i) const { return size_ == no_size || i < size_ ? text_[i] : '\0'; }
    bool ended(std::size_t i) const { return length_ == no_size ? text_[i] == '\0' : i >= length_; }

    template <class P>
    bool read_body(std::size_t &i, P &p, std::size_t &body_length) const;
    template <class P>
    const char *read_numbered(std::size_t j, P &p, std::size_t &end) const;
    bool read_number(std::size_t &i, int &number) const;
    int read_count(std::size_t &i) const;

    const char *text_;
    std::size_t size_;   // the bound of a look-ahead: no_size for a NUL-terminated text
    std::size_t length_; // the end of the runs: no_size where only the NUL tells it
    std::size_t position_ = 0;
    int next_plain_ = 1;
};

} // namespace notation

#include "notation/scanner_directive.h"
