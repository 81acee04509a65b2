// The host kit's reader and renderer of a text, over the notation's one
// scanner. Nothing here allocates or throws.
#include "qzlex731/hostkit/text_notation.h"

#include <cstdint>
#include <cstring>

#include "notation/scanner.h"

// The output a rendering writes to: the host's buffer (cut to its size,
// every byte counted) or the host's sink.
struct QzHostOutput {
    char *buffer = nullptr;
    std::size_t capacity = 0; // bytes of the buffer that may hold output (its size less the NUL)
    QzHostSink sink = nullptr;
    void *sink_context = nullptr;
    std::size_t needed = 0;
    int sink_status = 0;
};

namespace {

using notation::PieceKind;

static_assert(static_cast<int>(PieceKind::end) == QZHOST_PIECE_END);
static_assert(static_cast<int>(PieceKind::literal) == QZHOST_PIECE_LITERAL);
static_assert(static_cast<int>(PieceKind::argument) == QZHOST_PIECE_ARGUMENT);
static_assert(static_cast<int>(PieceKind::line_break) == QZHOST_PIECE_LINE_BREAK);
static_assert(static_cast<int>(PieceKind::class_prefix) == QZHOST_PIECE_CLASS_PREFIX);
static_assert(static_cast<int>(PieceKind::bare_one) == QZHOST_PIECE_BARE_ONE);
static_assert(static_cast<int>(PieceKind::break_mark) == QZHOST_PIECE_BREAK_MARK);
static_assert(static_cast<int>(PieceKind::not_well_formed) == QZHOST_PIECE_NOT_WELL_FORMED);

// The record only ever grows at its end: its first members stay where
// hosts built against the first version put them.
static_assert(offsetof(QzHostRenderCallbacks, size) == 0);
static_assert(offsetof(QzHostRenderCallbacks, context) == sizeof(void *));
static_assert(offsetof(QzHostRenderCallbacks, argument) == 2 * sizeof(void *));
static_assert(offsetof(QzHostRenderCallbacks, break_opportunity) == 6 * sizeof(void *));
static_assert(QZHOST_RENDER_CALLBACKS_FIRST_SIZE == 7 * sizeof(void *));

void to_c(const notation::Piece &p, QzHostPiece &out) {
    out.kind = static_cast<QzHostPieceKind>(p.kind);
    out.offset = p.offset;
    out.length = p.length;
    out.argument = p.argument;
    out.star_argument = p.star_argument;
    out.numbered = p.numbered;
    out.at_sign = p.at_sign;
    out.star = p.star;
    out.width = p.width;
    out.precision = p.precision;
    out.size_letter = p.size_letter;
    out.conversion = p.conversion;
    out.class_digit = p.class_digit;
    out.problem = p.problem;
}

// A member of the host's record, or NULL where the record ends before it.
template <class Member>
Member member(const QzHostRenderCallbacks &cb, Member QzHostRenderCallbacks::*field, std::size_t end_offset) {
    return cb.size >= end_offset ? cb.*field : nullptr;
}

#define QZHOST_MEMBER(cb, name) \
    member(cb, &QzHostRenderCallbacks::name, offsetof(QzHostRenderCallbacks, name) + sizeof(cb.name))

// Copies a short run with a few loads and stores of fixed size (which
// overlap rather than read or write outside the `length` bytes); a call
// of memcpy costs more than most runs of a text take to copy.
inline void copy_bytes(char *to, const char *from, std::size_t length) {
    if (length >= 16) {
        if (length > 32) {
            if (length > 64) {
                std::memcpy(to, from, length);
                return;
            }
            std::memcpy(to, from, 32);
            std::memcpy(to + length - 32, from + length - 32, 32);
            return;
        }
        std::memcpy(to, from, 16);
        std::memcpy(to + length - 16, from + length - 16, 16);
    } else if (length >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + length - 8, from + length - 8, 8);
    } else if (length >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + length - 4, from + length - 4, 4);
    } else {
        for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
    }
}

// Everything but the common case: a sink, a buffer that is full or about
// to be, nothing to write.
void write_slow(QzHostOutput &out, const char *bytes, std::size_t length) {
    if (out.sink_status != 0 || length == 0) return;
    if (out.sink != nullptr) {
        out.sink_status = out.sink(out.sink_context, bytes, length);
        if (out.sink_status != 0) return;
    } else if (out.needed < out.capacity) {
        const std::size_t room = out.capacity - out.needed;
        std::memcpy(out.buffer + out.needed, bytes, length < room ? length : room);
    }
    out.needed = length > SIZE_MAX - out.needed ? SIZE_MAX : out.needed + length;
}

inline void write_bytes(QzHostOutput &out, const char *bytes, std::size_t length) {
    // The common case first: into a buffer that still has room.
    if (out.buffer != nullptr && out.needed <= out.capacity && out.capacity - out.needed >= length) {
        copy_bytes(out.buffer + out.needed, bytes, length);
        out.needed += length;
        return;
    }
    write_slow(out, bytes, length);
}

int finish(int status, const QzHostOutput &out, std::size_t offset, int callback_status, QzHostRendered *rendered) {
    if (out.buffer != nullptr) out.buffer[out.needed < out.capacity ? out.needed : out.capacity] = '\0';
    if (rendered != nullptr) {
        rendered->needed = out.needed;
        rendered->offset = offset;
        rendered->callback_status = callback_status;
    }
    return status;
}

// Walks the text, writing literal runs and calling the host's functions.
int render(const char *text, const QzHostRenderCallbacks *callbacks, QzHostOutput &out, QzHostRendered *rendered) {
    if (text == nullptr || callbacks == nullptr) return finish(QZHOST_TEXT_NULL_ARGUMENT, out, 0, 0, rendered);
    const QzHostRenderCallbacks &cb = *callbacks;
    if (cb.size < QZHOST_RENDER_CALLBACKS_FIRST_SIZE) return finish(QZHOST_TEXT_BAD_RECORD, out, 0, 0, rendered);
    const auto argument = QZHOST_MEMBER(cb, argument);
    const auto class_prefix = QZHOST_MEMBER(cb, class_prefix);
    const auto bare_one = QZHOST_MEMBER(cb, bare_one);
    const auto line_break = QZHOST_MEMBER(cb, line_break);
    const auto break_opportunity = QZHOST_MEMBER(cb, break_opportunity);

    // Its length once, so that each literal run is searched within known
    // bounds: strlen reads up to the NUL and no further.
    const std::size_t size = std::strlen(text);
    auto scanner = notation::Scanner::terminated(text, size);
    // The scanner reads each directive straight into the piece the host
    // gets.
    QzHostPiece p;
    // "%n" and "%w" that the kit itself fills in: taken with the literal
    // runs, without a piece.
    const bool own_line_break = line_break == nullptr, own_break_mark = break_opportunity == nullptr;
    const auto own_mark = [&](std::size_t at) {
        return (text[at + 1] == 'n' && own_line_break) || (text[at + 1] == 'w' && own_break_mark);
    };
    for (;;) {
        if (out.buffer != nullptr && out.needed <= out.capacity && out.capacity - out.needed >= size - scanner.position()) {
            // The rest of the text fits, and its runs and marks write no
            // more bytes than they take: up to the next directive of the
            // host's, nothing can be cut or fail, nothing needs a check.
            char *to = out.buffer + out.needed;
            for (;;) {
                const std::size_t start = scanner.position();
                if (const std::size_t run = scanner.skip_literal()) {
                    copy_bytes(to, text + start, run);
                    to += run;
                }
                const std::size_t at = scanner.position();
                if (at == size || !own_mark(at)) break;
                if (text[at + 1] == 'n') *to++ = '\n';
                scanner.skip_mark();
            }
            out.needed = static_cast<std::size_t>(to - out.buffer);
        } else {
            // A sink, or a buffer about to fill: a literal run (perhaps
            // none), then perhaps one mark, each written as it may be.
            const std::size_t run_start = scanner.position();
            if (const std::size_t run = scanner.skip_literal()) {
                write_bytes(out, text + run_start, run);
                if (out.sink_status != 0)
                    return finish(QZHOST_TEXT_SINK_FAILED, out, run_start, out.sink_status, rendered);
            }
            const std::size_t at = scanner.position();
            if (at != size && own_mark(at)) {
                if (text[at + 1] == 'n') write_bytes(out, "\n", 1);
                scanner.skip_mark();
                if (out.sink_status != 0) return finish(QZHOST_TEXT_SINK_FAILED, out, at, out.sink_status, rendered);
                continue;
            }
        }
        if (scanner.position() == size) return finish(QZHOST_TEXT_OK, out, size, 0, rendered);
        scanner.next_directive(p);
        int status = 0;
        switch (static_cast<PieceKind>(p.kind)) {
        case PieceKind::end:
        case PieceKind::literal: break; // not at a percent sign
        case PieceKind::not_well_formed: return finish(QZHOST_TEXT_NOT_WELL_FORMED, out, p.offset, 0, rendered);
        case PieceKind::argument:
            if (argument == nullptr) return finish(QZHOST_TEXT_NO_ARGUMENT_FUNCTION, out, p.offset, 0, rendered);
            status = argument(cb.context, &p, &out);
            break;
        case PieceKind::class_prefix:
            if (class_prefix == nullptr) break;
            status = class_prefix(cb.context, &p, &out);
            break;
        case PieceKind::bare_one:
            if (bare_one == nullptr) break;
            status = bare_one(cb.context, &p, &out);
            break;
        case PieceKind::line_break:
            if (line_break == nullptr) write_bytes(out, "\n", 1);
            else status = line_break(cb.context, &out);
            break;
        case PieceKind::break_mark:
            if (break_opportunity != nullptr) status = break_opportunity(cb.context, &out);
            break;
        }
        if (out.sink_status != 0) return finish(QZHOST_TEXT_SINK_FAILED, out, p.offset, out.sink_status, rendered);
        if (status != 0) return finish(QZHOST_TEXT_CALLBACK_FAILED, out, p.offset, status, rendered);
    }
}

} // namespace

extern "C" {

int qzhost_reader_start(QzHostReader *reader, const char *text) {
    if (reader == nullptr) return QZHOST_TEXT_NULL_ARGUMENT;
    reader->text = text;
    reader->position = 0;
    reader->next_plain_argument = 1;
    return text == nullptr ? QZHOST_TEXT_NULL_ARGUMENT : QZHOST_TEXT_OK;
}

int qzhost_next_piece(QzHostReader *reader, QzHostPiece *piece) {
    if (reader == nullptr || piece == nullptr || reader->text == nullptr) return QZHOST_TEXT_NULL_ARGUMENT;
    notation::Scanner scanner =
        notation::Scanner::resume(reader->text, reader->position, reader->next_plain_argument);
    notation::Piece p;
    scanner.next(p);
    reader->position = scanner.position();
    reader->next_plain_argument = scanner.next_plain_argument();
    to_c(p, *piece);
    return p.kind == PieceKind::end ? 0 : 1;
}

int qzhost_write(QzHostOutput *out, const char *bytes, size_t length) {
    if (out == nullptr) return QZHOST_TEXT_NULL_ARGUMENT;
    if (bytes != nullptr) write_bytes(*out, bytes, length);
    return out->sink_status;
}

int qzhost_write_string(QzHostOutput *out, const char *string) {
    if (out == nullptr) return QZHOST_TEXT_NULL_ARGUMENT;
    if (string != nullptr) write_bytes(*out, string, std::strlen(string));
    return out->sink_status;
}

int qzhost_render(const char *text, const QzHostRenderCallbacks *callbacks, char *buffer, size_t size,
                  QzHostRendered *rendered) {
    QzHostOutput out;
    if (buffer == nullptr && size != 0) return finish(QZHOST_TEXT_NULL_ARGUMENT, out, 0, 0, rendered);
    out.buffer = size != 0 ? buffer : nullptr;
    out.capacity = size != 0 ? size - 1 : 0;
    return render(text, callbacks, out, rendered);
}

int qzhost_render_to(const char *text, const QzHostRenderCallbacks *callbacks, QzHostSink sink,
                     void *sink_context, QzHostRendered *rendered) {
    QzHostOutput out;
    if (sink == nullptr) return finish(QZHOST_TEXT_NULL_ARGUMENT, out, 0, 0, rendered);
    out.sink = sink;
    out.sink_context = sink_context;
    return render(text, callbacks, out, rendered);
}

const char *qzhost_text_status_name(int status) {
    switch (status) {
    case QZHOST_TEXT_OK: return "ok";
    case QZHOST_TEXT_NULL_ARGUMENT: return "null argument";
    case QZHOST_TEXT_BAD_RECORD: return "callback record too small";
    case QZHOST_TEXT_NOT_WELL_FORMED: return "not well-formed";
    case QZHOST_TEXT_NO_ARGUMENT_FUNCTION: return "no argument function";
    case QZHOST_TEXT_CALLBACK_FAILED: return "callback failed";
    case QZHOST_TEXT_SINK_FAILED: return "sink failed";
    default: return "unknown status";
    }
}

} // extern "C"
