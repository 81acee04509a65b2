/*
 * Cuts one piece per call at the saved position: the end, repeated on later calls, a literal run,
 * or a directive.
 */
#include "notation/scanner.h"

namespace notation {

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
