// qzcat review FILE.po | LOCALE | --all [-o FILE]: the review page of a
// translator's working copy or of a built edition, or the index of every
// edition, on the catalog rules (the checks of `qzcat check`) and the host
// kit's reader of the notation.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "common/native_path.h"
#include "output_file/output_file.h"
#include "qzcat/commands.h"
#include "qzcat/locations.h"
#include "qzcat/output.h"
#include "qzcat/review_page.h"
#include "rules/check_command.h"
#include "rules/edition.h"
#include "rules/master.h"
#include "rules/po_file.h"

namespace qzcat {
namespace {

// The error_code form does not throw: a path that cannot be examined counts as absent, and the
// review then goes on without a catalog file.
bool native_exists(const std::string &path) {
    std::error_code ec;
    return std::filesystem::exists(native_path::from_utf8(path), ec);
}

// The line the entry starts at: its first comment, or its first keyword,
// so that a problem in its comments stands at it.
std::size_t entry_line(const qzcc::PoEntry &e) {
    if (e.comments_at != qzcc::PoEntry::no_comments && e.source != nullptr) return e.source->locate(e.comments_at).line;
    return e.line();
}

// Copies the comments into strings of their own, because review_of frees the parsed file while its
// rows live on.
std::vector<std::string> comments_of(const qzcc::PoEntry &e) {
    std::vector<std::string> out;
    for (std::string_view c : e.extracted()) out.emplace_back(c);
    return out;
}

// What the reviews of one run share: loaded once, then passed about as const, so the index does
// not read the master again for each edition. The paths have initializers and are therefore set
// before the constructor's body loads from them.
struct Sources {
    qzcc::Diagnostics diags; // the master's and the edition table's problems
    qzcc::Master master;
    std::vector<qzcc::EditionProfile> profiles;
    std::map<std::pair<int, int>, std::vector<std::string>> master_comments;
    std::string master_path = catalog_file("messages.pot"), editions_path = catalog_file("editions.txt");

    Sources() {
        master = qzcc::load_master(master_path, {}, diags);
        profiles = qzcc::read_profiles(editions_path, diags);
        qzcc::Diagnostics ignored; // the same file: its problems are in diags already
        const qzcc::PoFile po = qzcc::read_po(master_path, ignored);
        for (const qzcc::PoEntry &e : po.entries) {
            int set = 0, key = 0;
            // emplace keeps the first entry for a set and key; a repeated one does not replace its
            // comments.
            if (e.has_msgctxt && qzcc::parse_context(e.msgctxt(), set, key))
                master_comments.emplace(std::make_pair(set, key), comments_of(e));
        }
    }
};

// The review of a catalog file; with `module`, the texts the built module
// holds take the place of the ones composed from the file.
std::optional<Review> review_of(const Sources &sources, const std::string &path, bool file_named,
                                const qzcc::EditionProfile *edition) {
    // Builds the rows in two runs: one row for each master entry, in master order, then one for
    // each catalog entry that matched none. The diagnostics are placed last, when the rows exist.
    // Only a file that cannot be read gives no review; a missing file of an edition gives rows of
    // English text.
    qzcc::Diagnostics diags;
    Review review;
    review.source = path;
    std::optional<qzcc::CheckedCatalog> checked;
    qzcc::PoFile po;
    const bool has_file = file_named || native_exists(path);
    if (has_file) {
        checked = qzcc::check_catalog(sources.master, sources.profiles, sources.editions_path, path, diags);
        // A file of another edition table: its keys are shown all the same.
        po = checked->profile != nullptr ? std::move(checked->po) : qzcc::read_po(path, diags);
        if (po.source == nullptr) {
            std::fputs(diags.render().c_str(), stderr);
            complain("no review page: " + path + " cannot be read");
            return std::nullopt;
        }
    }
    // The profile the check found for the file goes before the caller's. With neither, the locale
    // is worked out from the path.
    const qzcc::EditionProfile *profile = checked && checked->profile ? checked->profile : edition;
    review.locale = profile != nullptr ? profile->locale : qzcc::locale_of(path);
    review.language = profile != nullptr ? profile->language : "not an edition of this project";
    if (!has_file) review.source = "no catalog source: the English texts";

    std::map<std::pair<int, int>, const qzcc::PoEntry *> entries;
    std::vector<const qzcc::PoEntry *> others;
    for (const qzcc::PoEntry &e : po.entries) {
        int set = 0, key = 0;
        // An entry passes to the leftovers when its context does not parse, the master lacks its
        // key, or an earlier entry already holds that key. Of two entries for one key, the first
        // fills the master's row and the second gets a row at the end.
        if (e.has_msgctxt && qzcc::parse_context(e.msgctxt(), set, key) && sources.master.find(set, key) != nullptr &&
            entries.emplace(std::make_pair(set, key), &e).second)
            continue;
        others.push_back(&e);
    }
    const bool composed = checked && checked->profile != nullptr;
    for (std::size_t i = 0; i < sources.master.entries.size(); ++i) {
        const qzcc::MasterEntry &m = sources.master.entries[i];
        ReviewRow row;
        row.number = m.key;
        row.key = std::to_string(m.key);
        row.english = m.text;
        // The edition's texts are matched to the master by position, so both must keep the same
        // order. An index past the edition's end falls back to the English text.
        row.text = composed && i < checked->edition.texts.size() ? checked->edition.texts[i].text : m.text;
        const auto found = entries.find({m.set, m.key});
        const qzcc::PoEntry *e = found != entries.end() ? found->second : nullptr;
        // Without a composed edition the entry's own translation is shown, but a fuzzy or empty
        // one leaves the English text in place.
        if (e != nullptr && !composed && !e->fuzzy && !e->msgstr().empty()) row.text = std::string(e->msgstr());
        if (e != nullptr) {
            row.line = entry_line(*e);
            row.keep = comments_of(*e);
        } else if (const auto c = sources.master_comments.find({m.set, m.key}); c != sources.master_comments.end()) {
            row.keep = c->second;
        }
        // The order decides: a key that is English everywhere keeps that mark even if its entry is
        // fuzzy. A fuzzy entry with no translation falls through to the comparison of texts.
        if (m.english_everywhere) row.mark = RowMark::english_by_design;
        else if (e != nullptr && e->fuzzy && !e->msgstr().empty()) {
            row.mark = RowMark::fuzzy;
            row.written = std::string(e->msgstr());
        } else if (qzcc::classify(m.text, row.text) == qzcc::TextKind::translated) row.mark = RowMark::translated;
        else row.mark = RowMark::english_by_choice;
        review.rows.push_back(std::move(row));
    }
    for (const qzcc::PoEntry *e : others) {
        // This row gets no number, as the master has no place for it; take_module_texts passes
        // over rows numbered 0.
        ReviewRow row;
        row.key = e->has_msgctxt ? std::string(e->msgctxt()) : std::string("(no msgctxt)");
        row.english = std::string(e->msgid());
        row.text = std::string(e->msgstr());
        row.mark = e->msgstr().empty() ? RowMark::english_by_choice : RowMark::translated;
        row.line = entry_line(*e);
        row.keep = comments_of(*e);
        review.rows.push_back(std::move(row));
    }
    // From here on the pointers in entries and others dangle and must not be used.
    po = {}; // the rows hold what the page shows
    if (checked) checked->edition = {};
    for (const qzcc::Diagnostic &d : sources.diags.all()) review.file_diagnostics.push_back(d);
    review.errors += sources.diags.error_count();
    place_diagnostics(review, path, diags);
    return review;
}

// The built module's texts in place of the composed ones; where they differ,
// the module was built from another source.
void take_module_texts(Review &review, const std::string &locale) {
    OpenEdition module;
    if (!module.open(qzlex731::hostkit::module_directory(), locale)) {
        // index_of reads any note as "not built", so a note added for another reason would change
        // what the index says.
        review.notes.push_back("the module did not load, so the texts shown are the catalog source's: " + module.error());
        return;
    }
    review.source += " and the module " + module.path();
    for (ReviewRow &row : review.rows) {
        if (row.number == 0) continue;
        const auto lookup = module.look_up(row.number);
        if (!lookup.text) {
            row.diagnostics.push_back(
                qzcc::Diagnostic{qzcc::Diagnostic::Severity::error, module.path(), std::size_t{0}, std::size_t{0}, lookup.problem});
            // These diagnostics go straight onto the row, so the review's totals must be raised by
            // hand here and for the warning below.
            ++review.errors;
        } else if (*lookup.text != row.text) {
            row.diagnostics.push_back(qzcc::Diagnostic{qzcc::Diagnostic::Severity::warning, module.path(), std::size_t{0},
                                                       std::size_t{0},
                                                       "the module holds another text than its catalog source (shown); rebuild it"});
            // Replaced only after the comparison, which needs the catalog's text.
            row.text = *lookup.text;
            ++review.warnings;
        }
    }
}

std::optional<Review> review_of_edition(const Sources &sources, const qzcc::EditionProfile &profile) {
    // Passing false lets a missing catalog file through: the rows then start as English and take
    // the module's texts where it loads.
    auto review = review_of(sources, catalog_file((profile.locale + ".po").c_str()), false, &profile);
    if (review) take_module_texts(*review, profile.locale);
    return review;
}

// Accepts 1 to 31 lower-case letters, digits, underscores and hyphens, so the name can serve as a
// page's file name: "de" gives de.html, while "pt_BR" fails on its capitals and its line gets no
// page.
bool plain_name(const std::string &s) {
    return !s.empty() && s.size() < 32 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::vector<IndexLine> index_of(const Sources &sources) {
    std::vector<IndexLine> lines;
    for (const qzcc::EditionProfile &p : sources.profiles) {
        IndexLine line;
        line.locale = p.locale;
        line.language = p.language;
        if (plain_name(p.locale)) line.page = p.locale + ".html";
        const std::string po = catalog_file((p.locale + ".po").c_str());
        line.source = native_exists(po) ? po : "no catalog source";
        const auto review = review_of_edition(sources, p);
        if (review) {
            // The mark's numeric value is the index into counts, so a new RowMark needs a slot
            // there too.
            for (const ReviewRow &row : review->rows) ++line.counts[static_cast<int>(row.mark)];
            line.errors = review->errors;
            line.warnings = review->warnings;
            if (!review->notes.empty()) line.note = "not built";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The page to standard output, or through the writer of generated files
// (a temporary beside it, renamed) to `output`, never over an input.
int write_page(const std::function<void(const PageSink &)> &produce, const std::optional<std::string> &output,
               const std::vector<std::string> &inputs) {
    if (!output) {
        produce([](std::string_view piece) { write_raw(std::string(piece)); });
        return 0;
    }
    // Asked before the page is produced, so a refused output is left untouched.
    if (const std::string why = output_file::refusal(*output, inputs); !why.empty()) {
        complain(*output + " " + why);
        return 1;
    }
    std::string error;
    if (!output_file::write_if_changed(*output, [&](const output_file::Sink &sink) { produce(sink); }, error)) {
        complain(error);
        return 1;
    }
    return 0;
}

} // namespace

int review_command(const Operands &operands, bool all, const std::optional<std::string> &output) {
    // Both sides are equal in the two wrong cases' opposites: --all with no operand compares true
    // with true and passes, while --all with an operand, or neither of them, differs and is a
    // usage error.
    if (all != operands.empty()) return usage_error(all ? "review --all takes no FILE or LOCALE" : "review needs a FILE.po or a LOCALE, or --all");
    if (output && output->empty()) return usage_error("-o needs a FILE");
    const Sources sources;
    const std::vector<std::string> inputs = {sources.master_path, sources.editions_path,
                                             all ? std::string() : operands[0]};
    if (all) {
        const std::vector<IndexLine> lines = index_of(sources);
        return write_page([&](const PageSink &sink) { write_index_page(lines, sink); }, output, inputs);
    }
    const std::string &what = operands[0];
    const qzcc::EditionProfile *profile = qzcc::find_profile(sources.profiles, what);
    // A dot makes the operand a file even when a profile matches it: "de" is reviewed as an
    // edition with its module, "de.po" as a file alone.
    const std::optional<Review> review = profile != nullptr && what.find('.') == std::string::npos
                                             ? review_of_edition(sources, *profile)
                                             : review_of(sources, what, true, nullptr);
    if (!review) return 1;
    std::vector<std::string> all_inputs = inputs;
    // The edition's catalog may have been read without being named on the command line; listing it
    // keeps -o from writing over it.
    if (profile != nullptr) all_inputs.push_back(catalog_file((profile->locale + ".po").c_str()));
    const int status = write_page([&](const PageSink &sink) { write_review_page(*review, sink); }, output, all_inputs);
    // The summary goes to standard error and only with -o. Errors found in the catalog do not
    // change the exit status, which tells whether the page was written: one error and no warnings
    // reads "1 error, 0 warnings" and still returns 0.
    if (status == 0 && output) {
        const auto counted = [](std::size_t n, const char *noun) {
            return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
        };
        complain(counted(review->errors, "error") + ", " + counted(review->warnings, "warning") +
                 "; the page is " + *output);
    }
    return status;
}

} // namespace qzcat
