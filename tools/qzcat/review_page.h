// The review page of an edition: every key with its English text, the
// edition's text, what its entry says it must keep, both rendered through
// the host kit's reader with sample arguments, and every diagnostic of
// `qzcat check` at its key. One self-contained HTML page: inline style, no
// script, nothing fetched.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/diagnostics.h"

namespace qzcat {

enum class RowMark {
    translated,
    english_by_design, // the master says: English in every edition
    english_by_choice, // an empty msgstr, the English text or its numbered form
    fuzzy,             // a fuzzy entry: the English text is used
};

const char *mark_class(RowMark mark); // the row's class in the page
const char *mark_name(RowMark mark);  // what the page says of it

struct ReviewRow {
    int number = 0;      // the master's key; 0 for an entry that is none
    std::string key;     // "26"; for an entry that is no key of the master, its msgctxt
    std::string english; // the master's text
    std::string text;    // what the edition stores
    std::string written; // the msgstr as written, where it differs from `text` (a fuzzy one)
    RowMark mark = RowMark::english_by_choice;
    std::vector<std::string> keep; // the entry's "#." comments
    std::size_t line = 0;          // of the entry in the catalog; 0 when none
    std::vector<qzcc::Diagnostic> diagnostics;
};

struct Review {
    std::string locale, language;
    std::string source; // what the page is of: the catalog file, or the module
    std::vector<std::string> notes; // said at the top (a module that did not load)
    std::vector<ReviewRow> rows;    // the master's keys in order, then entries that are none
    std::vector<qzcc::Diagnostic> file_diagnostics; // at no key
    std::string not_shown; // "N more errors not shown", if any
    std::size_t errors = 0, warnings = 0;
};

// Puts each diagnostic at the row whose entry holds its line (the row's
// line the nearest at or before it), the rest with the file's. `diags` are
// those of `path`; others are the file's too.
void place_diagnostics(Review &review, const std::string &path, const qzcc::Diagnostics &diags);

using PageSink = std::function<void(std::string_view)>;

// Writes the page, piece by piece: its size grows linearly with the texts.
void write_review_page(const Review &review, const PageSink &sink);

// One line of the index of every edition.
struct IndexLine {
    std::string locale, language, source, page;
    std::size_t counts[4] = {}; // per RowMark
    std::size_t errors = 0, warnings = 0;
    std::string note; // "not built", "no catalog source"
};

void write_index_page(const std::vector<IndexLine> &lines, const PageSink &sink);

} // namespace qzcat
