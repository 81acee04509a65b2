/*
 * Counts and stores the problems of a run, then prints them. Errors and warnings both pass through
 * add, which decides whether a problem is kept or only counted; render lists the kept ones and
 * sums up the rest, and finish prints that and derives the exit status from the full error count,
 * so a hidden error fails the run too.
 */
#include "rules/diagnostics.h"

#include <iostream>

#include "common/text_escape.h"

namespace qzcc {

void Diagnostics::add(Diagnostic::Severity severity, const std::string &file, Location where,
                      std::string message) {
    const bool is_error = severity == Diagnostic::Severity::error;
    if (is_error) ++errors_;
    // The count rises only for errors inside an entry, since && stops before it otherwise. The
    // test sees the value before the increment: 0, 1 and 2 pass, and the fourth error is the first
    // one held back.
    const bool entry_over = is_error && in_entry_ && entry_errors_++ >= max_per_entry;
    // Errors and warnings are bounded apart, so warnings never hide an error.
    std::size_t &shown = is_error ? shown_errors_ : shown_warnings_;
    // An error held back by its entry does not use up one of the hundred places.
    if (entry_over || shown >= max_shown) {
        ++(is_error ? hidden_errors_ : hidden_warnings_);
        return;
    }
    ++shown;
    items_.push_back({severity, file, where.line, where.column, std::move(message)});
}

void Diagnostics::error(const std::string &file, Location where, std::string message) {
    add(Diagnostic::Severity::error, file, where, std::move(message));
}

void Diagnostics::warning(const std::string &file, Location where, std::string message) {
    add(Diagnostic::Severity::warning, file, where, std::move(message));
}

std::string Diagnostics::render() const {
    std::string out;
    for (const Diagnostic &d : items_) {
        out += common::escape_bytes(d.file);
        // A column is printed only after a line, so an unknown line leaves the bare file name.
        if (d.line != 0) out += ":" + std::to_string(d.line);
        if (d.line != 0 && d.column != 0) out += ":" + std::to_string(d.column);
        out += d.severity == Diagnostic::Severity::error ? ": error: " : ": warning: ";
        out += common::escape_bytes(d.message) + "\n";
    }
    auto plural = [](std::size_t n, const char *what) {
        return std::to_string(n) + " more " + what + (n == 1 ? "" : "s");
    };
    if (hidden_errors_ != 0 && hidden_warnings_ != 0)
        out += plural(hidden_errors_, "error") + " and " + plural(hidden_warnings_, "warning") + " not shown\n";
    else if (hidden_errors_ != 0)
        out += plural(hidden_errors_, "error") + " not shown\n";
    else if (hidden_warnings_ != 0)
        out += plural(hidden_warnings_, "warning") + " not shown\n";
    return out;
}

int finish(const Diagnostics &diags, const char *outcome) {
    std::cerr << diags.render();
    if (!diags.has_errors()) return 0;
    std::cerr << diags.error_count() << (diags.error_count() == 1 ? " error" : " errors");
    if (outcome != nullptr) std::cerr << "; " << outcome;
    std::cerr << "\n";
    return 1;
}

} // namespace qzcc
