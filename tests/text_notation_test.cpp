// The host kit's reader and renderer of a text (text_notation.h): the
// pieces it reads, the buffer contract it keeps, the errors it reports, and
// every text of every built edition read against the build's table of
// arguments and rendered against readers that hosts get wrong.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "built_modules.h"
#include "catalog_reader.h"
#include "qzlex731/hostkit/text_notation.h"
#include "qzlex731/hostkit/text_renderer.h"

namespace {

using qzlex731::hostkit::TextPiece;
using qzlex731::hostkit::TextPieces;

// The plain form a piece stands for: "%@*s" for "%@#1*#2s".
std::string plain_form(const TextPiece &p) {
    std::string form = "%";
    if (p.at_sign) form += '@';
    if (p.star) form += '*';
    if (p.width >= 0) form += std::to_string(p.width);
    if (p.precision >= 0) form += "." + std::to_string(p.precision);
    if (p.size_letter != 0) form += p.size_letter;
    return form + p.conversion;
}

// A compact picture of how a text is read: 'bytes' for a literal run,
// {1+2 #@* s} for an argument directive (numbers, # numbered, parts and
// conversion), {n} {w} {1} {z2} for the others, {!} for a bad percent sign.
std::string picture(const char *text) {
    std::string out;
    for (const TextPiece &p : TextPieces(text)) {
        switch (p.kind) {
        case QZHOST_PIECE_LITERAL: out += "'" + std::string(text + p.offset, p.length) + "'"; break;
        case QZHOST_PIECE_ARGUMENT: {
            out += "{" + std::to_string(p.argument);
            if (p.star_argument != 0) out += "+" + std::to_string(p.star_argument);
            out += " ";
            if (p.numbered) out += "#";
            if (p.at_sign) out += "@";
            if (p.star) out += "*";
            if (p.width >= 0) out += "w" + std::to_string(p.width);
            if (p.precision >= 0) out += "p" + std::to_string(p.precision);
            if (p.size_letter != 0) out += p.size_letter;
            if (out.back() != ' ') out += " ";
            out += std::string(1, p.conversion) + "}";
            break;
        }
        case QZHOST_PIECE_LINE_BREAK: out += "{n}"; break;
        case QZHOST_PIECE_CLASS_PREFIX: out += "{z" + std::to_string(p.class_digit) + "}"; break;
        case QZHOST_PIECE_BARE_ONE: out += "{1}"; break;
        case QZHOST_PIECE_BREAK_MARK: out += "{w}"; break;
        case QZHOST_PIECE_NOT_WELL_FORMED: out += "{!}"; break;
        default: out += "{?}"; break;
        }
    }
    return out;
}

TEST(TextPieces, EveryFormIsReadWithItsNumbersAndParts) {
    const struct {
        const char *text, *pieces;
    } cases[] = {
        {"", ""},
        {"Schema", "'Schema'"},
        {"%s table does not exist: %31b.%.31s", "{1 s}' table does not exist: '{2 w31 b}'.'{3 p31 s}"},
        {"%#1s table does not exist: %#2,31b.%#3,.31s", "{1 # s}' table does not exist: '{2 #w31 b}'.'{3 #p31 s}"},
        {"Unable to set isolation level to %@*s.%n %s.", "'Unable to set isolation level to '{1+2 @* s}'.'{n}' '{3 s}'.'"},
        {"to %@#1*#2s.%n %#3s.", "'to '{1+2 #@* s}'.'{n}' '{3 # s}'.'"},
        // A translation may take the arguments in another order; the
        // numbers are read, not the places.
        {"%#3s %@#1*#2s", "{3 # s}' '{1+2 #@* s}"},
        {"%#2s, %#1s", "{2 # s}', '{1 # s}"},
        {"table %*s.", "'table '{1+2 * s}'.'"},
        {"%@ld rows, %@ll", "{1 @l d}' rows, '{2 @l l}"},
        {"%#4,@ld %#2,@ll %#1,8b", "{4 #@l d}' '{2 #@l l}' '{1 #w8 b}"},
        {"%s(%d)", "{1 s}'('{2 d}')'"},
        {"%2z%s option", "{z2}{1 s}' option'"},
        {"%3z%w%1z", "{z3}{w}{z1}"},
        {"Internal error: %1 Unsupported", "'Internal error: '{1}' Unsupported'"},
        {"%1", "{1}"},
        {"%s%nSQL", "{1 s}{n}'SQL'"},
        {"%99999999999999s", "{1 w2147483647 s}"},
        // Not well-formed: the percent sign alone, the rest read on.
        {"100%", "'100'{!}"},
        {"%%", "{!}{!}"},
        {"%q", "{!}'q'"},
        {"%4z", "{!}'4z'"},
        {"%1x", "{!}'1x'"},
        {"%1.", "{!}'1.'"},
        {"%.s", "{!}'.s'"},
        {"%*d", "{!}'*d'"},
        {"%#0s", "{!}'#0s'"},
        {"%#100s", "{!}'#100s'"},
        {"%#1*#2s", "{!}'#1*#2s'"},
        {"%@#1*s", "{!}'@#1*s'"},
        {"%#1,s", "{!}'#1,s'"},
        {"%#1,@*s", "{!}'#1,@*s'"},
        {"%#1", "{!}'#1'"},
    };
    for (const auto &c : cases) EXPECT_EQ(picture(c.text), c.pieces) << c.text;
}

TEST(TextPieces, PiecesFollowOneAnotherAndNameTheirProblem) {
    const char *text = "ab%qc%@#1*#2s";
    QzHostReader reader;
    ASSERT_EQ(qzhost_reader_start(&reader, text), QZHOST_TEXT_OK);
    QzHostPiece p;
    std::size_t next = 0;
    std::vector<QzHostPiece> pieces;
    while (qzhost_next_piece(&reader, &p) == 1) {
        EXPECT_EQ(p.offset, next);
        next = p.offset + p.length;
        pieces.push_back(p);
    }
    EXPECT_EQ(p.kind, QZHOST_PIECE_END);
    EXPECT_EQ(p.offset, std::strlen(text));
    EXPECT_EQ(qzhost_next_piece(&reader, &p), 0) << "the end stays the end";
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1].kind, QZHOST_PIECE_NOT_WELL_FORMED);
    EXPECT_EQ(pieces[1].offset, 2u);
    EXPECT_STREQ(pieces[1].problem, "stray percent sign: it begins no directive of the notation");
    EXPECT_EQ(pieces[3].length, 8u);

    EXPECT_EQ(qzhost_reader_start(nullptr, text), QZHOST_TEXT_NULL_ARGUMENT);
    EXPECT_EQ(qzhost_reader_start(&reader, nullptr), QZHOST_TEXT_NULL_ARGUMENT);
    EXPECT_EQ(qzhost_next_piece(&reader, &p), QZHOST_TEXT_NULL_ARGUMENT);
    qzhost_reader_start(&reader, text);
    EXPECT_EQ(qzhost_next_piece(&reader, nullptr), QZHOST_TEXT_NULL_ARGUMENT);
    EXPECT_EQ(qzhost_next_piece(nullptr, &p), QZHOST_TEXT_NULL_ARGUMENT);
}

// A text whose NUL is the last byte before a page that may not be read:
// a reader that looks one byte too far faults.
class GuardedText {
public:
    explicit GuardedText(const std::string &text) {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        base_ = static_cast<char *>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(base_, MAP_FAILED);
        EXPECT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
        text_ = base_ + page_ - text.size() - 1;
        std::memcpy(text_, text.c_str(), text.size() + 1);
    }
    ~GuardedText() { munmap(base_, 2 * page_); }
    const char *c_str() const { return text_; }

private:
    std::size_t page_ = 0;
    char *base_ = nullptr;
    char *text_ = nullptr;
};

int write_number(void *, const QzHostPiece *d, QzHostOutput *out) {
    const std::string n = "<" + std::to_string(d->argument) + ">";
    return qzhost_write(out, n.data(), n.size());
}

QzHostRenderCallbacks numbering_callbacks() {
    QzHostRenderCallbacks cb = QZHOST_RENDER_CALLBACKS_INIT;
    cb.argument = write_number;
    return cb;
}

TEST(TextPieces, NoTextIsReadPastItsNul) {
    const char *endings[] = {"%",    "%@",   "%@#",  "%@#1", "%@#1*", "%@#1*#", "%@#1*#2", "%#",   "%#1",
                             "%#1,", "%#12", "%1",   "%2",   "%.",    "%.3",    "%l",      "%@l",  "%*",
                             "%31",  "%@*",  "%#1,.", "x%n", "%w",    "%3z",    "ab",      "%#1,@l"};
    const QzHostRenderCallbacks cb = numbering_callbacks();
    for (const char *ending : endings) {
        const GuardedText text(ending);
        std::string all;
        for (const TextPiece &p : TextPieces(text.c_str())) all += std::to_string(p.kind);
        char buffer[64];
        qzhost_render(text.c_str(), &cb, buffer, sizeof buffer, nullptr);
        SUCCEED() << ending << ": " << all;
    }
}

// The renderer searches runs many bytes at a time: a percent sign at any
// offset, among bytes that differ from it in one bit ('$', '&', '\xA5',
// '\x05'), ends the run there, and the search stops at the text's end.
TEST(TextRenderer, ARunEndsAtItsFirstPercentSignWhereverItStands) {
    const char look_alikes[] = {'$', '&', '\xA5', '\x05', '\xE5', 'e'};
    const auto filler = [&](std::size_t n, std::size_t from) {
        std::string bytes;
        for (std::size_t i = 0; i < n; ++i) bytes += look_alikes[(from + i) % sizeof look_alikes];
        return bytes;
    };
    const QzHostRenderCallbacks cb = numbering_callbacks();
    for (std::size_t before = 0; before <= 40; ++before) {
        for (std::size_t after = 0; after <= 24; ++after) {
            const std::string head = filler(before, 0), tail = filler(after, before);
            const GuardedText text(head + "%d" + tail + "%n" + tail);
            char buffer[128];
            QzHostRendered done{};
            ASSERT_EQ(qzhost_render(text.c_str(), &cb, buffer, sizeof buffer, &done), QZHOST_TEXT_OK);
            EXPECT_EQ(std::string(buffer), head + "<1>" + tail + "\n" + tail) << before << " bytes before, " << after << " after";
            EXPECT_EQ(done.offset, before + 4 + 2 * after);
        }
    }
}

TEST(TextPieces, AnyLengthIsReadAndTheArgumentsCounted) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "%s%@*s ";
    int last = 0, pieces = 0;
    for (const TextPiece &p : TextPieces(text.c_str())) {
        ++pieces;
        if (p.kind == QZHOST_PIECE_ARGUMENT) last = p.star ? p.star_argument : p.argument;
    }
    EXPECT_EQ(pieces, 600000);
    EXPECT_EQ(last, 600000);
}

// What a rendering gave: its status, the buffer and the report.
struct Rendering {
    int status;
    std::string buffer; // up to the NUL
    QzHostRendered rendered;
};

Rendering render_into(const char *text, const QzHostRenderCallbacks *cb, std::size_t size) {
    std::vector<char> buffer(size + 8, '#'); // eight guard bytes past the size
    Rendering r{};
    r.status = qzhost_render(text, cb, size == 0 ? nullptr : buffer.data(), size, &r.rendered);
    for (std::size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << "written past the size";
    if (size != 0) {
        const void *nul = std::memchr(buffer.data(), '\0', size);
        EXPECT_NE(nul, nullptr) << "not terminated";
        if (nul != nullptr) r.buffer = buffer.data();
    }
    return r;
}

TEST(TextRenderer, TheBufferIsNeverOverrunAlwaysTerminatedAndTheSizeIsTold) {
    const QzHostRenderCallbacks cb = numbering_callbacks();
    const char *text = "ab%sde"; // "ab<1>de": 7 bytes
    const struct {
        std::size_t size;
        const char *shown;
    } cases[] = {{0, ""}, {1, ""}, {2, "a"}, {4, "ab<"}, {7, "ab<1>d"}, {8, "ab<1>de"}, {100, "ab<1>de"}};
    for (const auto &c : cases) {
        const Rendering r = render_into(text, &cb, c.size);
        EXPECT_EQ(r.status, QZHOST_TEXT_OK) << c.size;
        EXPECT_EQ(r.buffer, c.shown) << c.size;
        EXPECT_EQ(r.rendered.needed, 7u) << c.size;
        EXPECT_EQ(r.rendered.offset, 6u) << c.size;
    }
    // A host's function that writes far more than the buffer holds.
    QzHostRenderCallbacks big = QZHOST_RENDER_CALLBACKS_INIT;
    big.argument = [](void *, const QzHostPiece *, QzHostOutput *out) {
        const std::string lots(100000, 'x');
        return qzhost_write(out, lots.data(), lots.size());
    };
    const Rendering r = render_into("[%s]", &big, 16);
    EXPECT_EQ(r.status, QZHOST_TEXT_OK);
    EXPECT_EQ(r.buffer, "[" + std::string(14, 'x'));
    EXPECT_EQ(r.rendered.needed, 100002u);
}

struct Recorder {
    std::string calls;
};

QzHostRenderCallbacks recording_callbacks(Recorder &recorder) {
    QzHostRenderCallbacks cb = QZHOST_RENDER_CALLBACKS_INIT;
    cb.context = &recorder;
    cb.argument = [](void *c, const QzHostPiece *d, QzHostOutput *out) {
        static_cast<Recorder *>(c)->calls += "a" + std::to_string(d->argument);
        return qzhost_write_string(out, "A");
    };
    cb.class_prefix = [](void *c, const QzHostPiece *d, QzHostOutput *out) {
        static_cast<Recorder *>(c)->calls += "z" + std::to_string(d->class_digit);
        return qzhost_write_string(out, "NOTE: ");
    };
    cb.bare_one = [](void *c, const QzHostPiece *, QzHostOutput *out) {
        static_cast<Recorder *>(c)->calls += "1";
        return qzhost_write_string(out, "#");
    };
    cb.line_break = [](void *c, QzHostOutput *out) {
        static_cast<Recorder *>(c)->calls += "n";
        return qzhost_write_string(out, "\r\n");
    };
    cb.break_opportunity = [](void *c, QzHostOutput *out) {
        static_cast<Recorder *>(c)->calls += "w";
        return qzhost_write_string(out, "|");
    };
    return cb;
}

TEST(TextRenderer, TheHostsFunctionsOrTheDefaultsFillTheTextIn) {
    const char *text = "%2z%s x%n y%w%1 z%#2,@ld";
    const QzHostRenderCallbacks numbering = numbering_callbacks();
    const Rendering defaults = render_into(text, &numbering, 64);
    EXPECT_EQ(defaults.status, QZHOST_TEXT_OK);
    EXPECT_EQ(defaults.buffer, "<1> x\n y z<2>");
    Recorder recorder;
    const QzHostRenderCallbacks cb = recording_callbacks(recorder);
    const Rendering own = render_into(text, &cb, 64);
    EXPECT_EQ(own.buffer, "NOTE: A x\r\n y|# zA");
    EXPECT_EQ(recorder.calls, "z2a1nw1a2");

    // A record of an older, shorter version: the members past its size
    // are not called, even though the host's memory holds them.
    QzHostRenderCallbacks older = cb;
    older.size = QZHOST_RENDER_CALLBACKS_FIRST_SIZE;
    EXPECT_EQ(render_into(text, &older, 64).status, QZHOST_TEXT_OK);
    // A text with no argument directive needs no argument function.
    QzHostRenderCallbacks none = QZHOST_RENDER_CALLBACKS_INIT;
    EXPECT_EQ(render_into("Schema%n", &none, 64).buffer, "Schema\n");
}

TEST(TextRenderer, EachFailureHasItsStatusAndStopsWhereItHappened) {
    const QzHostRenderCallbacks cb = numbering_callbacks();
    QzHostRenderCallbacks no_argument = QZHOST_RENDER_CALLBACKS_INIT;
    QzHostRenderCallbacks unset = cb;
    unset.size = 0;
    QzHostRenderCallbacks short_record = cb;
    short_record.size = QZHOST_RENDER_CALLBACKS_FIRST_SIZE - 1;
    QzHostRenderCallbacks failing = cb;
    failing.argument = [](void *, const QzHostPiece *d, QzHostOutput *out) {
        qzhost_write_string(out, "<x>");
        return d->argument == 2 ? 42 : 0;
    };
    const struct {
        const char *what;
        const char *text;
        const QzHostRenderCallbacks *cb;
        int status;
        const char *shown;
        std::size_t offset;
        int callback_status;
    } cases[] = {
        {"a NULL text", nullptr, &cb, QZHOST_TEXT_NULL_ARGUMENT, "", 0, 0},
        {"a NULL record", "ab", nullptr, QZHOST_TEXT_NULL_ARGUMENT, "", 0, 0},
        {"a record whose size is not set", "ab", &unset, QZHOST_TEXT_BAD_RECORD, "", 0, 0},
        {"a record shorter than the first", "ab", &short_record, QZHOST_TEXT_BAD_RECORD, "", 0, 0},
        {"a stray percent sign", "ab%qc%s", &cb, QZHOST_TEXT_NOT_WELL_FORMED, "ab", 2, 0},
        {"a percent sign at the end", "100%", &cb, QZHOST_TEXT_NOT_WELL_FORMED, "100", 3, 0},
        {"no argument function", "x%ny%s", &no_argument, QZHOST_TEXT_NO_ARGUMENT_FUNCTION, "x\ny", 4, 0},
        {"a function that fails", "%s,%s,%s", &failing, QZHOST_TEXT_CALLBACK_FAILED, "<x>,<x>", 3, 42},
    };
    for (const auto &c : cases) {
        const Rendering r = render_into(c.text, c.cb, 32);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << qzhost_text_status_name(r.status);
        EXPECT_EQ(r.buffer, c.shown) << c.what;
        EXPECT_EQ(r.rendered.offset, c.offset) << c.what;
        EXPECT_EQ(r.rendered.callback_status, c.callback_status) << c.what;
    }
    char buffer[4];
    EXPECT_EQ(qzhost_render("ab", &cb, nullptr, 4, nullptr), QZHOST_TEXT_NULL_ARGUMENT) << "a NULL buffer of size 4";
    EXPECT_EQ(qzhost_render("ab", &cb, buffer, sizeof buffer, nullptr), QZHOST_TEXT_OK) << "no report asked for";
    EXPECT_EQ(qzhost_render_to("ab", &cb, nullptr, nullptr, nullptr), QZHOST_TEXT_NULL_ARGUMENT) << "a NULL sink";
    EXPECT_EQ(qzhost_write(nullptr, "x", 1), QZHOST_TEXT_NULL_ARGUMENT);
    EXPECT_STREQ(qzhost_text_status_name(QZHOST_TEXT_NOT_WELL_FORMED), "not well-formed");
}

TEST(TextRenderer, ASinkGetsTheOutputInOrderAndCanStopIt) {
    struct Sink {
        std::string got;
        std::size_t limit;
    };
    const QzHostSink sink = [](void *s, const char *bytes, std::size_t length) {
        auto &to = *static_cast<Sink *>(s);
        if (to.got.size() + length > to.limit) return 7;
        to.got.append(bytes, length);
        return 0;
    };
    const QzHostRenderCallbacks cb = numbering_callbacks();
    Sink whole{"", 100};
    QzHostRendered rendered{};
    EXPECT_EQ(qzhost_render_to("a%sb%nc", &cb, sink, &whole, &rendered), QZHOST_TEXT_OK);
    EXPECT_EQ(whole.got, "a<1>b\nc");
    EXPECT_EQ(rendered.needed, 7u);
    Sink full{"", 3};
    EXPECT_EQ(qzhost_render_to("a%sb%nc", &cb, sink, &full, &rendered), QZHOST_TEXT_SINK_FAILED);
    EXPECT_EQ(full.got, "a");
    EXPECT_EQ(rendered.offset, 1u);
    EXPECT_EQ(rendered.callback_status, 7);
    // Also where the text's last run is what does not fit.
    Sink almost{"", 6};
    EXPECT_EQ(qzhost_render_to("a%sb%nc!", &cb, sink, &almost, &rendered), QZHOST_TEXT_SINK_FAILED);
    EXPECT_EQ(almost.got, "a<1>b\n");
    EXPECT_EQ(rendered.offset, 6u);
}

// The C++ interface renders what the C one does.
TEST(TextRenderer, TheCxxInterfaceRendersIntoAStringOrABuffer) {
    struct Host : qzlex731::hostkit::RenderHost {
        int argument(const TextPiece &d, QzHostOutput &out) override {
            return qzhost_write_string(&out, d.star ? "AB" : "C");
        }
        int break_opportunity(QzHostOutput &out) override { return qzhost_write_string(&out, "/"); }
    } host;
    std::string out = ">";
    EXPECT_EQ(qzlex731::hostkit::render("%3z%@#1*#2s%w.%n %#3s", host, out), QZHOST_TEXT_OK);
    EXPECT_EQ(out, ">AB/.\n C");
    char buffer[4];
    QzHostRendered rendered{};
    EXPECT_EQ(qzlex731::hostkit::render("%s%s%s%s", host, buffer, sizeof buffer, &rendered), QZHOST_TEXT_OK);
    EXPECT_STREQ(buffer, "CCC");
    EXPECT_EQ(rendered.needed, 4u);
}

// ---- Every text of every built edition ---------------------------------

// The arguments of each key as key-arguments.md, which the build makes
// from the English master, lists them: "1 `%s`, 2 `%31b`, 3 `%.31s`".
const std::map<int, std::string> &argument_table() {
    static const std::map<int, std::string> table = [] {
        std::map<int, std::string> out;
        std::ifstream in(QZLEX_TEST_KEY_ARGUMENTS);
        EXPECT_TRUE(in) << "cannot read " << QZLEX_TEST_KEY_ARGUMENTS;
        const std::regex row(R"(^\| (\d+) \| (\d+) \| ([^|]*) \|)");
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, row)) continue;
            std::string arguments = m[3].str();
            while (!arguments.empty() && arguments.back() == ' ') arguments.pop_back();
            out[std::stoi(m[1].str())] = arguments;
        }
        return out;
    }();
    return table;
}

// The same list as the kit reads it from a text, in argument order.
std::string arguments_read(const char *text) {
    std::map<int, std::string> by_number;
    for (const TextPiece &p : TextPieces(text)) {
        if (p.kind != QZHOST_PIECE_ARGUMENT) continue;
        std::string numbers = std::to_string(p.argument);
        if (p.star) numbers += "+" + std::to_string(p.star_argument);
        by_number[p.argument] = numbers + " `" + plain_form(p) + "`";
    }
    std::string out;
    for (const auto &[number, entry] : by_number) out += (out.empty() ? "" : ", ") + entry;
    return out;
}

// The editions the readers below are tried on: the ten and the pseudo
// edition, whose reordered arguments are what the reading-order host gets
// wrong.
std::vector<std::string> editions_to_read() { return built_modules::locales(); }

class EditionPieces : public ::testing::TestWithParam<std::string> {};

TEST_P(EditionPieces, EveryTextTakesItsArgumentsWhereTheBuildsTableSays) {
    ASSERT_GT(argument_table().size(), 80u) << "the table of arguments was not read";
    const std::map<int, std::string> texts = testing_host::read_edition(GetParam());
    ASSERT_EQ(texts.size(), 167u);
    for (const auto &[key, text] : texts) {
        std::size_t covered = 0;
        for (const TextPiece &p : TextPieces(text.c_str())) {
            EXPECT_NE(p.kind, QZHOST_PIECE_NOT_WELL_FORMED) << GetParam() << " key " << key << " at " << p.offset;
            EXPECT_EQ(p.offset, covered);
            covered = p.offset + p.length;
        }
        EXPECT_EQ(covered, text.size()) << GetParam() << " key " << key << ": the pieces do not cover the text";
        const auto row = argument_table().find(key);
        const std::string expected = row == argument_table().end() ? "" : row->second;
        EXPECT_EQ(arguments_read(text.c_str()), expected) << GetParam() << " key " << key << ": " << text;
    }
}

// Each argument N shows as "<N>", a star form's two as "<A*B>".
struct Marking : qzlex731::hostkit::RenderHost {
    int argument(const TextPiece &d, QzHostOutput &out) override {
        std::string shown = "<" + std::to_string(d.argument);
        if (d.star) shown += "*" + std::to_string(d.star_argument);
        return qzhost_write_string(&out, (shown + ">").c_str());
    }
};

std::string kit_rendering(const std::string &text) {
    Marking host;
    std::string out;
    EXPECT_EQ(qzlex731::hostkit::render(text.c_str(), host, out), QZHOST_TEXT_OK) << text;
    return out;
}

// Hosts that read the notation the ways hosts get it wrong, each marking
// the arguments as Marking does.

// Takes the arguments in reading order, whatever their numbers say.
std::string reading_order_rendering(const std::string &text) {
    struct Host : Marking {
        int next = 1;
        int argument(const TextPiece &d, QzHostOutput &out) override {
            std::string shown = "<" + std::to_string(next++);
            if (d.star) shown += "*" + std::to_string(next++);
            return qzhost_write_string(&out, (shown + ">").c_str());
        }
    } host;
    std::string out;
    qzlex731::hostkit::render(text.c_str(), host, out);
    return out;
}

// Knows the plain forms only, as the notation was before numbered forms:
// anything else after a percent sign is copied as it stands.
std::string plain_only_rendering(const std::string &text) {
    static const std::regex plain(R"(^%(@?)(\*?)(\d*)(\.\d+)?(l?)([sdbl]))");
    std::string out;
    int next = 1;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        const std::string rest = text.substr(i, 16);
        std::smatch m;
        if (rest.compare(0, 2, "%n") == 0) {
            out += "\n";
            i += 2;
        } else if (rest.compare(0, 2, "%w") == 0) {
            i += 2;
        } else if (rest.size() >= 3 && rest[2] == 'z' && rest[1] >= '1' && rest[1] <= '3') {
            i += 3;
        } else if (std::regex_search(rest, m, plain)) {
            std::string shown = "<" + std::to_string(next++);
            if (m[2].length() != 0) shown += "*" + std::to_string(next++);
            out += shown + ">";
            i += static_cast<std::size_t>(m.length(0));
        } else if (rest.compare(0, 2, "%1") == 0) {
            i += 2;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Reads every piece as the kit does but drops %n.
std::string line_break_dropping_rendering(const std::string &text) {
    struct Host : Marking {
        int line_break(QzHostOutput &) override { return 0; }
    } host;
    std::string out;
    qzlex731::hostkit::render(text.c_str(), host, out);
    return out;
}

bool has_numbered_form(const std::string &text) {
    for (const TextPiece &p : TextPieces(text.c_str()))
        if (p.kind == QZHOST_PIECE_ARGUMENT && p.numbered) return true;
    return false;
}

bool reorders(const std::string &text) {
    int last = 0;
    for (const TextPiece &p : TextPieces(text.c_str())) {
        if (p.kind != QZHOST_PIECE_ARGUMENT) continue;
        if (p.argument < last) return true;
        last = p.star ? p.star_argument : p.argument;
    }
    return false;
}

// Exactly the texts a wrong reader should get wrong come out different
// from the kit's rendering, and the texts it can read come out the same.
TEST_P(EditionPieces, ReadersThatHostsGetWrongGiveOtherOutputThanTheKit) {
    const std::map<int, std::string> texts = testing_host::read_edition(GetParam());
    int numbered = 0, with_line_breaks = 0, reading_order_wrong = 0;
    for (const auto &[key, text] : texts) {
        const std::string kit = kit_rendering(text);
        const std::string where = GetParam() + " key " + std::to_string(key) + ": " + text;
        EXPECT_EQ(plain_only_rendering(text) != kit, has_numbered_form(text)) << where;
        EXPECT_EQ(line_break_dropping_rendering(text) != kit, text.find("%n") != std::string::npos) << where;
        EXPECT_EQ(reading_order_rendering(text) != kit, reorders(text)) << where;
        numbered += has_numbered_form(text);
        with_line_breaks += text.find("%n") != std::string::npos;
        reading_order_wrong += reading_order_rendering(text) != kit;
    }
    // The pseudo edition is there to show the reading-order host wrong:
    // on every text of two or more argument directives (14 keys), and no
    // released edition shows it on any.
    EXPECT_EQ(reading_order_wrong, built_modules::is_pseudo(GetParam()) ? 14 : 0) << GetParam();
    // Not vacuous: every edition has texts with %n, and every edition but
    // the English one numbers the arguments of some texts.
    EXPECT_GT(with_line_breaks, 0);
    if (GetParam() != "en") {
        EXPECT_GT(numbered, 0) << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionPieces, ::testing::ValuesIn(editions_to_read()),
                         [](const ::testing::TestParamInfo<std::string> &locale) { return locale.param; });

// No shipped edition reorders its arguments, so the reading-order host
// is shown wrong on texts that do, as a translation may.
TEST(TextRenderer, AReadingOrderHostGetsReorderedArgumentsWrong) {
    const char *texts[] = {"%#2s: %#1s", "%#3s %@#1*#2s.", "%#2,@ld / %#1s"};
    for (const char *text : texts) {
        EXPECT_TRUE(reorders(text));
        EXPECT_NE(reading_order_rendering(text), kit_rendering(text)) << text;
    }
    EXPECT_EQ(kit_rendering("%#3s %@#1*#2s."), "<3> <1*2>.");
}

} // namespace
