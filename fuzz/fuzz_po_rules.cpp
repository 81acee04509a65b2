// The catalog compiler's reader and rules on arbitrary bytes. The input is
// read as a PO file, then checked as an English master (as the build does
// and as a test fixture), as every edition's PO file against the real
// master, and entry by entry as an edition text against its msgid. Each
// stage must either accept or report located errors, every one of them on
// a line of the input ("fuzz.po:N: error: ..." with N from 1 to the last
// line), and must not crash, hang or read out of bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "rules/edition.h"
#include "fuzz_catalogs.h"
#include "rules/master.h"
#include "rules/po_file.h"
#include "common/utf8.h"

namespace {

const std::string input_path = "fuzz.po";

// Every diagnostic names the input and a line in it, and renders as one
// line of its own: a message that broke the line would leave an unlocated
// line in the build log.
void check_located(const qzcc::Diagnostics &diags, std::size_t last_line, const char *stage) {
    // A hundred errors and a hundred warnings at most.
    if (diags.all().size() > 2 * qzcc::Diagnostics::max_shown)
        fuzz::fail(std::string(stage) + ": " + std::to_string(diags.all().size()) + " diagnostics kept");
    for (const qzcc::Diagnostic &d : diags.all()) {
        const char *fault = d.file != input_path                 ? "names another file"
                            : d.line < 1 || d.line > last_line ? "lies outside the input's lines"
                            : d.message.empty()                ? "says nothing"
                                                               : nullptr;
        if (fault != nullptr)
            fuzz::fail(std::string(stage) + ": " + fuzz::printable(d.file) + ":" + std::to_string(d.line) + ": " +
                       fuzz::printable(d.message) + "\n  " + fault + " (the input has " + std::to_string(last_line) +
                       " lines)");
    }
    // Rendering every report is most of the cost of an input; only one that
    // quotes a control character from the input can go wrong there.
    static const char controls[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                                   "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x7F";
    if (std::none_of(diags.all().begin(), diags.all().end(), [](const qzcc::Diagnostic &d) {
            return d.message.find('\0') != std::string::npos || std::strpbrk(d.message.c_str(), controls) != nullptr;
        }))
        return;
    std::string rendered = diags.render();
    // The closing "N more errors not shown" is a line of its own, not a
    // diagnostic's.
    if (const std::size_t last = rendered.rfind('\n', rendered.size() >= 2 ? rendered.size() - 2 : 0);
        rendered.size() > 10 && rendered.ends_with(" not shown\n"))
        rendered.resize(last == std::string::npos ? 0 : last + 1);
    std::size_t lines = 0;
    for (char c : rendered) {
        lines += c == '\n';
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            fuzz::fail(std::string(stage) + ": a control character in the report:\n" + fuzz::printable(rendered));
    }
    if (lines != diags.all().size())
        fuzz::fail(std::string(stage) + ": a diagnostic spans several lines:\n" + fuzz::printable(rendered));
}

// What an accepted edition may hold, stated without the checker's code:
// every key of the master, each a non-empty text of valid UTF-8 without
// control characters.
void check_accepted(const qzcc::Edition &edition, const qzcc::Master &master) {
    if (edition.texts.size() != master.entries.size())
        fuzz::fail(edition.locale + ": accepted with " + std::to_string(edition.texts.size()) + " texts");
    for (const qzcc::EditionText &t : edition.texts) {
        const std::string what = edition.locale + " key " + std::to_string(t.key) + " accepted as \"" +
                                 fuzz::printable(t.text) + "\"";
        if (t.text.empty()) fuzz::fail(what + ": empty");
        if (common::find_invalid_utf8(t.text)) fuzz::fail(what + ": invalid UTF-8");
        if (std::any_of(t.text.begin(), t.text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            fuzz::fail(what + ": a control character");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::real_master();
    fuzz::profiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    // Lines end at LF, CR LF or CR, as the reader takes them.
    const std::size_t last_line = qzcc::count_lines(text);

    qzcc::Diagnostics parse_diags;
    const qzcc::PoFile po = qzcc::parse_po(input_path, text, parse_diags);
    check_located(parse_diags, last_line, "parse_po");

    for (const bool fixture : {false, true}) {
        qzcc::Diagnostics diags;
        qzcc::MasterOptions options;
        options.fixture = fixture;
        qzcc::master_from_po(po, options, diags);
        check_located(diags, last_line, fixture ? "fixture master" : "master");
    }

    // The edition its header names; composing all ten on every input would
    // spend the run on the master's texts rather than on the input.
    const auto &profiles = fuzz::profiles();
    const std::string language = qzcc::header_field(po.header, "Language");
    const auto named = std::find_if(profiles.begin(), profiles.end(),
                                    [&](const qzcc::EditionProfile &p) { return p.locale == language; });
    const qzcc::EditionProfile &profile = named != profiles.end() ? *named : profiles[size % profiles.size()];
    const qzcc::Master &master = fuzz::real_master();
    qzcc::Diagnostics compose_diags;
    const qzcc::Edition edition = qzcc::compose_edition(master, &po, profile, compose_diags);
    check_located(compose_diags, last_line, profile.locale.c_str());
    if (!parse_diags.has_errors() && !compose_diags.has_errors()) check_accepted(edition, master);

    // The rules on any pair, not only on msgids the master holds.
    qzcc::Diagnostics text_diags;
    for (const qzcc::PoEntry &e : po.entries) {
        int set = 0, key = 0;
        if (!qzcc::parse_context(e.msgctxt(), set, key)) key = 1;
        text_diags.start_entry();
        const qzcc::PoString msgstr = e.msgstr_source();
        qzcc::check_edition_text(profile, key, std::string(e.msgid()), std::string(e.msgstr()),
                                 {input_path, msgstr.keyword(), &msgstr}, text_diags);
        text_diags.end_entry();
    }
    check_located(text_diags, last_line, "check_edition_text");
    return 0;
}
