// Collects the problems of one run so that all of them are reported, each
// located as FILE:LINE:COLUMN, before the run fails. Like a compiler's
// -fmax-errors, it keeps a bounded number: a few errors per entry, a hundred
// errors and a hundred warnings in all; the rest are counted and summed up in
// one line, and still fail the run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qzcc {

// A place in a file: line and column counted from 1; 0 where unknown (a
// column of 0 names the whole line, a line of 0 the whole file).
struct Location {
    std::size_t line = 0;
    std::size_t column = 0;
};

struct Diagnostic {
    enum class Severity { error, warning };
    Severity severity;
    std::string file;
    std::size_t line;
    std::size_t column;
    std::string message;
};

class Diagnostics {
public:
    static constexpr std::size_t max_shown = 100;
    static constexpr std::size_t max_per_entry = 3;

    void error(const std::string &file, Location where, std::string message);
    void error(const std::string &file, std::size_t line, std::string message) {
        error(file, Location{line, 0}, std::move(message));
    }
    void warning(const std::string &file, Location where, std::string message);
    void warning(const std::string &file, std::size_t line, std::string message) {
        warning(file, Location{line, 0}, std::move(message));
    }

    // Starts the problems of one entry (one key): at most max_per_entry of
    // its errors are kept. Checks of a long text stop once entry_full().
    // Outside an entry, only the total is bounded.
    void start_entry() { in_entry_ = true, entry_errors_ = 0; }
    void end_entry() { in_entry_ = false; }
    bool entry_full() const { return in_entry_ && entry_errors_ >= max_per_entry; }

    // Counts `n` errors found but not reported one by one (a text with
    // thousands of stray percent signs), so the summary stays true.
    void more_errors(std::size_t n) { errors_ += n, hidden_errors_ += n; }

    bool has_errors() const { return errors_ != 0; }
    std::size_t error_count() const { return errors_; } // shown or not
    const std::vector<Diagnostic> &all() const { return items_; } // the ones shown

    // "FILE:LINE:COLUMN: error: message", one per line, in the order found,
    // then "N more errors not shown" when some were held back.
    std::string render() const;

private:
    void add(Diagnostic::Severity severity, const std::string &file, Location where, std::string message);

    std::vector<Diagnostic> items_;
    std::size_t errors_ = 0;
    bool in_entry_ = false;
    std::size_t entry_errors_ = 0;
    std::size_t shown_errors_ = 0, shown_warnings_ = 0;
    std::size_t hidden_errors_ = 0;
    std::size_t hidden_warnings_ = 0;
};

// The end of a command: prints every problem kept, then, when there were
// errors, "N errors" and the outcome ("nothing written"), all to standard
// error. Returns the exit status: 0, or 1 when there were errors.
int finish(const Diagnostics &diags, const char *outcome = nullptr);

} // namespace qzcc
