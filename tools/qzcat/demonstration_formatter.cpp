/*
 * Fills a text in with arguments, finds how many arguments it takes, and lists its pieces, all
 * through the host kit's reading of the notation. To fill a text in, the kit's renderer drives: it
 * calls back into a small host object for an argument directive, and that object writes the
 * escaped argument to the same output. Counting and listing walk the pieces directly and need no
 * arguments.
 */
#include "qzcat/demonstration_formatter.h"

#include <algorithm>

#include "common/text_escape.h"
#include "qzlex731/hostkit/text_renderer.h"

namespace qzcat {
namespace {

using qzlex731::hostkit::TextPiece;
using qzlex731::hostkit::TextPieces;

class DemonstrationHost : public qzlex731::hostkit::RenderHost {
public:
    explicit DemonstrationHost(const std::vector<std::string> &arguments) : arguments_(arguments) {}

    int argument(const TextPiece &d, QzHostOutput &out) override {
        if (int status = write_argument(d.argument, out)) return status;
        // Argument numbers start at 1, so 0 stands for no star argument. With arguments "ab" and
        // "5", a directive of argument 1 and star argument 2 writes ab/5.
        if (d.star_argument == 0) return 0;
        if (int status = qzhost_write(&out, "/", 1)) return status;
        return write_argument(d.star_argument, out);
    }

private:
    int write_argument(int number, QzHostOutput &out) {
        // The test for numbers below 1 comes first, so neither the cast nor the subtraction below
        // can wrap. A number out of range returns 0, the success status, and rendering goes on.
        if (number < 1 || static_cast<std::size_t>(number) > arguments_.size()) return 0;
        const std::string shown = common::escape_bytes(arguments_[static_cast<std::size_t>(number) - 1]);
        return qzhost_write(&out, shown.data(), shown.size());
    }

    // Held by reference: the vector must outlive this host.
    const std::vector<std::string> &arguments_;
};

const char *kind_name(int kind) {
    switch (kind) {
    case QZHOST_PIECE_LITERAL: return "literal";
    case QZHOST_PIECE_ARGUMENT: return "argument";
    case QZHOST_PIECE_LINE_BREAK: return "line break";
    case QZHOST_PIECE_CLASS_PREFIX: return "class prefix";
    case QZHOST_PIECE_BARE_ONE: return "bare %1";
    case QZHOST_PIECE_BREAK_MARK: return "break mark";
    case QZHOST_PIECE_NOT_WELL_FORMED: return "not well-formed";
    default: return "end";
    }
}

std::string argument_parts(const TextPiece &p) {
    std::string out = p.star ? "arguments " + std::to_string(p.argument) + " and " + std::to_string(p.star_argument)
                             : "argument " + std::to_string(p.argument);
    out += p.numbered ? ", numbered" : ", plain";
    if (p.at_sign) out += ", at sign";
    if (p.star) out += ", star";
    // A negative width or precision means none was given; 0 is a given value and is shown.
    if (p.width >= 0) out += ", width " + std::to_string(p.width);
    if (p.precision >= 0) out += ", precision " + std::to_string(p.precision);
    if (p.size_letter != 0) out += std::string(", size letter ") + p.size_letter;
    return out + ", conversion " + p.conversion;
}

} // namespace

int arguments_taken(const char *text) {
    int most = 0;
    for (const TextPiece &p : TextPieces(text)) {
        if (p.kind != QZHOST_PIECE_ARGUMENT) continue;
        // The highest number counts, not the number of directives: a text whose one directive
        // names argument 3 takes 3.
        most = std::max(most, std::max(p.argument, p.star_argument));
    }
    return most;
}

Demonstration demonstrate(const char *text, const std::vector<std::string> &arguments) {
    DemonstrationHost host(arguments);
    Demonstration out;
    QzHostRendered rendered{};
    const int status = qzlex731::hostkit::render(text, host, out.output, &rendered);
    if (status == QZHOST_TEXT_NOT_WELL_FORMED) {
        out.well_formed = false;
        out.problem_offset = rendered.offset;
        // The renderer's result supplies the offset, the pieces supply the wording, so the text is
        // read again up to its first bad piece.
        for (const TextPiece &p : TextPieces(text))
            if (p.kind == QZHOST_PIECE_NOT_WELL_FORMED) {
                out.problem = p.problem;
                break;
            }
    }
    return out;
}

std::string describe_pieces(const char *text) {
    std::string out;
    for (const TextPiece &p : TextPieces(text)) {
        const std::string bytes = common::escape_bytes(std::string_view(text + p.offset, p.length));
        out += std::to_string(p.offset) + "\t" + kind_name(p.kind) + "\t";
        out += p.kind == QZHOST_PIECE_LITERAL ? "\"" + bytes + "\"" : bytes;
        if (p.kind == QZHOST_PIECE_ARGUMENT) out += "\t" + argument_parts(p);
        if (p.kind == QZHOST_PIECE_CLASS_PREFIX) out += "\tclass " + std::to_string(p.class_digit);
        if (p.kind == QZHOST_PIECE_NOT_WELL_FORMED) out += std::string("\t") + p.problem;
        out += "\n";
    }
    return out;
}

} // namespace qzcat
