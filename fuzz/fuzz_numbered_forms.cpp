// The directive parser and the numbered-form rewriting. On any bytes the
// parser must find its directives in order, inside the text, each at a
// percent sign. And for any text the master accepts, the English words in
// numbered forms must pass every edition's rules: that is how an edition
// stores a key of two or more argument directives that it does not
// translate, so the build must never reject what it composed itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "notation/directives.h"
#include "rules/edition.h"
#include "fuzz_catalogs.h"
#include "rules/master.h"

namespace {

std::string shown(const std::string &s) { return "\"" + fuzz::printable(s) + "\""; }

// A key in no edition's list of exceptions, so every rule applies in full.
constexpr int plain_key = 1;

void check_parse_shape(const std::string &text) {
    const qzcc::ParsedText parsed = qzcc::parse_directives(text);
    std::size_t end = 0;
    for (const qzcc::Directive &d : parsed.directives) {
        if (d.offset < end || d.length < 2 || d.offset + d.length > text.size() || text[d.offset] != '%')
            fuzz::fail("parse_directives " + shown(text) + ": a directive at byte " + std::to_string(d.offset) +
                       ", length " + std::to_string(d.length) + ", after one ending at " + std::to_string(end));
        end = d.offset + d.length;
    }
    for (const qzcc::DirectiveProblem &p : parsed.problems)
        if (p.offset >= text.size() || text[p.offset] != '%' || p.message.empty())
            fuzz::fail("parse_directives " + shown(text) + ": a problem at byte " + std::to_string(p.offset));
}

// The rewritten text: every argument numbered, in reading order from 1,
// each the same directive as in English.
void check_numbering(const std::string &english, const std::string &numbered) {
    const std::string what = shown(english) + " -> " + shown(numbered);
    const qzcc::ParsedText en = qzcc::parse_directives(english);
    const qzcc::ParsedText out = qzcc::parse_directives(numbered);
    if (!out.problems.empty()) fuzz::fail(what + ": " + out.problems.front().message);
    const auto want = en.arguments(), got = out.arguments();
    if (want.size() != got.size()) fuzz::fail(what + ": another number of argument directives");
    int next = 1;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool star_pair = got[i].star() ? got[i].second_number == next + 1 : true;
        if (!got[i].numbered || got[i].number != next || !star_pair ||
            got[i].plain_form() != want[i].plain_form())
            fuzz::fail(what + ": argument directive " + std::to_string(i + 1) + " is not " +
                       want[i].plain_form() + " numbered " + std::to_string(next));
        next += want[i].argument_count();
    }
    if (qzcc::rewrite_numbered(numbered) != numbered) fuzz::fail(what + ": rewriting it again changes it");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::profiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string english(reinterpret_cast<const char *>(data), size);
    check_parse_shape(english);
    const std::string numbered = qzcc::rewrite_numbered(english);
    check_parse_shape(numbered);

    qzcc::Diagnostics master_diags;
    qzcc::check_master_text("fuzz.pot", 1, plain_key, english, {}, master_diags);
    if (master_diags.has_errors()) return 0;

    if (qzcc::parse_directives(english).arguments().size() < 2) {
        // Such a key stays the English text unchanged in every edition.
        if (qzcc::classify(english, english) != qzcc::TextKind::english)
            fuzz::fail(shown(english) + ": the English text is not classified as unchanged");
        return 0;
    }
    check_numbering(english, numbered);
    if (qzcc::classify(english, numbered) != qzcc::TextKind::numbered_english)
        fuzz::fail(shown(english) + " -> " + shown(numbered) + ": not classified as numbered forms");
    for (const qzcc::EditionProfile &profile : fuzz::profiles()) {
        qzcc::Diagnostics diags;
        qzcc::check_edition_text(profile, plain_key, english, numbered, {"fuzz.po", {1, 0}}, diags);
        if (!diags.all().empty())
            fuzz::fail(shown(english) + " -> " + shown(numbered) + " rejected:\n" + diags.render());
    }
    return 0;
}
