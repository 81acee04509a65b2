// The edition table's reader on arbitrary bytes. It must accept or report
// located errors, each on a line of the input and a column within it, with
// a bounded report, and never crash or hang; what it accepts must hold
// only what the table may say.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rules/edition_profile.h"
#include "fuzz_catalogs.h"
#include "rules/po_file.h"
#include "qzlex731.h"

namespace {

// Given to the parser as the file name and compared with each diagnostic's file, so both uses must
// share this value.
const std::string input_path = "editions.txt";

// Stops at the first broken rule, since fuzz::fail aborts.
void check_accepted(const std::vector<qzcc::EditionProfile> &profiles) {
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const qzcc::EditionProfile &p = profiles[i];
        const std::string what = "accepted edition \"" + fuzz::printable(p.locale) + "\"";
        // The size test comes first so that both index reads are in range.
        if (p.locale.size() != 2 || p.locale[0] < 'a' || p.locale[0] > 'z' || p.locale[1] < 'a' || p.locale[1] > 'z')
            fuzz::fail(what + ": not two lower-case letters");
        if (p.language.empty()) fuzz::fail(what + ": no language");
        // Looking only at earlier entries still compares each pair once: entry 2 is held against 0
        // and 1.
        for (std::size_t j = 0; j < i; ++j)
            if (profiles[j].locale == p.locale) fuzz::fail(what + ": listed twice");
        // U+009F fails and U+00A0 passes, which keeps out ASCII and the C1 controls; surrogates
        // are not characters.
        for (const std::set<char32_t> *chars : {&p.letters, &p.punctuation})
            for (char32_t c : *chars)
                if (c < 0xA0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                    fuzz::fail(what + ": holds the character " + std::to_string(static_cast<unsigned>(c)));
        for (const std::set<int> *keys : {&p.break_keys, &p.single_line, &p.translated_options, &p.katakana_breaks})
            for (int k : *keys)
                if (k < FIRST_MESSAGE_KEY || k > LAST_MESSAGE_KEY) fuzz::fail(what + ": holds key " + std::to_string(k));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Built with an explicit size, so NUL bytes in the input do not cut it short.
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::size_t last_line = qzcc::count_lines(text);
    qzcc::Diagnostics diags;
    const std::vector<qzcc::EditionProfile> profiles = qzcc::parse_profiles(input_path, text, diags);
    if (diags.all().size() > 2 * qzcc::Diagnostics::max_shown) fuzz::fail("more than a hundred errors and warnings kept");
    for (const qzcc::Diagnostic &d : diags.all()) {
        const bool whole_file = d.line == 0 && d.message == "no edition in the table";
        if (d.file != input_path || d.message.empty() || (!whole_file && (d.line < 1 || d.line > last_line)))
            fuzz::fail("a diagnostic outside the input: " + std::to_string(d.line) + ": " + fuzz::printable(d.message) +
                       " (the input has " + std::to_string(last_line) + " lines)");
        if (!whole_file && d.column < 1) fuzz::fail("a diagnostic without a column: " + fuzz::printable(d.message));
    }
    // Warnings alone still count as acceptance; after an error the returned profiles are not
    // examined.
    if (!diags.has_errors()) {
        if (profiles.empty()) fuzz::fail("an input with no edition accepted");
        check_accepted(profiles);
    }
    return 0;
}
