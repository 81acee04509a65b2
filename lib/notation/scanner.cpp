#include "notation/scanner.h"

#include <cstring>

namespace notation {

// A NUL-terminated text's run, found by the C library's search, which
// stops at the NUL.
std::size_t Scanner::skip_terminated_literal() {
    const std::size_t start = position_;
    // Directives often stand side by side ("%s%n"): no search for a run
    // that is not there.
    if (text_[start] == '\0' || text_[start] == '%') return 0;
    position_ = start + std::strcspn(text_ + start, "%");
    return position_ - start;
}

void Scanner::next(Piece &p) {
    const std::size_t start = position_;
    if (ended(start)) {
        p = Piece{};
        p.offset = start;
        return;
    }
    if (text_[start] != '%') {
        p = Piece{};
        p.offset = start;
        p.kind = PieceKind::literal;
        p.length = skip_literal();
        return;
    }
    next_directive(p);
}

} // namespace notation
