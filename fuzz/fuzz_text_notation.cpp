// The host kit's reader and renderer on any bytes. The text ends at the
// first NUL of the input, in a buffer of exactly that size, so a read past
// the NUL is ASan's to report. The pieces must cover the text without a
// gap, agree with the compiler's view of the same bytes, and rendering into
// a buffer of any size must give a prefix of what a sink gets, with the
// size needed told and nothing written past the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_catalogs.h"
#include "notation/directives.h"
#include "qzlex731/hostkit/text_notation.h"

namespace {

void check(bool ok, const std::string &what, const std::string &text) {
    if (!ok) fuzz::fail(what + " in \"" + fuzz::printable(text) + "\"");
}

void check_pieces(const char *text, const std::string &bytes) {
    const qzcc::ParsedText compiler = qzcc::parse_directives(bytes);
    std::size_t covered = 0, directives = 0, problems = 0;
    QzHostReader reader;
    QzHostPiece p;
    qzhost_reader_start(&reader, text);
    int more;
    while ((more = qzhost_next_piece(&reader, &p)) == 1) {
        check(p.offset == covered && p.length > 0, "a gap or an empty piece at " + std::to_string(covered), bytes);
        covered += p.length;
        check(covered <= bytes.size(), "a piece past the NUL", bytes);
        switch (p.kind) {
        case QZHOST_PIECE_LITERAL: check(std::memchr(text + p.offset, '%', p.length) == nullptr, "a % in a literal run", bytes); break;
        case QZHOST_PIECE_NOT_WELL_FORMED:
            check(p.length == 1 && p.problem != nullptr, "a bad piece that is not one percent sign", bytes);
            if (problems < compiler.problems.size())
                check(compiler.problems[problems].offset == p.offset, "the compiler's problem elsewhere", bytes);
            ++problems;
            break;
        case QZHOST_PIECE_ARGUMENT:
            check(p.argument >= 1 && (p.star ? p.star_argument >= 1 : p.star_argument == 0),
                  "an argument directive without its numbers", bytes);
            check(std::strchr("sdbl", p.conversion) != nullptr && p.conversion != 0, "no conversion letter", bytes);
            [[fallthrough]];
        default:
            check(text[p.offset] == '%', "a directive not at a percent sign", bytes);
            if (directives < compiler.directives.size())
                check(compiler.directives[directives].offset == p.offset &&
                          compiler.directives[directives].length == p.length,
                      "the compiler's directive elsewhere", bytes);
            ++directives;
        }
    }
    check(more == 0 && p.kind == QZHOST_PIECE_END && p.offset == bytes.size(), "no end at the NUL", bytes);
    check(directives == compiler.directive_count && problems == compiler.problem_count,
          "another count of directives or problems than the compiler's", bytes);
}

// Writes a number of bytes that the directive decides, up to a few
// hundred, and fails on the argument numbered 7.
int argument(void *, const QzHostPiece *d, QzHostOutput *out) {
    static const std::string lots(300, 'x');
    if (d->argument == 7) return 7;
    return qzhost_write(out, lots.data(), static_cast<std::size_t>(d->offset * 31 + d->length) % lots.size());
}

int class_prefix(void *, const QzHostPiece *d, QzHostOutput *out) {
    return qzhost_write(out, "[class]", static_cast<std::size_t>(d->class_digit));
}

int to_string(void *s, const char *bytes, std::size_t length) {
    static_cast<std::string *>(s)->append(bytes, length);
    return 0;
}

void check_rendering(const char *text, const std::string &bytes, std::size_t size) {
    QzHostRenderCallbacks cb = QZHOST_RENDER_CALLBACKS_INIT;
    cb.argument = argument;
    cb.class_prefix = class_prefix;
    std::string whole;
    QzHostRendered to_sink{}, to_buffer{};
    const int sink_status = qzhost_render_to(text, &cb, to_string, &whole, &to_sink);
    check(to_sink.needed == whole.size(), "the sink got another size than told", bytes);
    std::vector<char> buffer(size + 16, '#');
    const int status = qzhost_render(text, &cb, size == 0 ? nullptr : buffer.data(), size, &to_buffer);
    check(status == sink_status && to_buffer.needed == to_sink.needed && to_buffer.offset == to_sink.offset,
          "a buffer and a sink rendered differently", bytes);
    for (std::size_t i = size; i < buffer.size(); ++i) check(buffer[i] == '#', "written past the buffer", bytes);
    if (size == 0) return;
    const std::size_t kept = whole.size() < size - 1 ? whole.size() : size - 1;
    check(std::memcmp(buffer.data(), whole.data(), kept) == 0 && buffer[kept] == '\0',
          "the buffer is not the rendering's beginning, terminated", bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the buffer's size; the text is the rest, up to a NUL.
    const std::size_t buffer_size = data[0] % 80;
    const auto *begin = reinterpret_cast<const char *>(data + 1);
    const std::string bytes(begin, strnlen(begin, size - 1));
    std::vector<char> text(bytes.begin(), bytes.end());
    text.push_back('\0');
    check_pieces(text.data(), bytes);
    check_rendering(text.data(), bytes, buffer_size);
    return 0;
}
