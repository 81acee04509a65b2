// Collects the problems of one run so that all of them are reported, each
// located as FILE:LINE, before the run fails.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qzcc {

struct Diagnostic {
    enum class Severity { error, warning };
    Severity severity;
    std::string file;
    std::size_t line;
    std::string message;
};

class Diagnostics {
public:
    void error(const std::string &file, std::size_t line, std::string message);
    void warning(const std::string &file, std::size_t line, std::string message);

    bool has_errors() const { return errors_ != 0; }
    std::size_t error_count() const { return errors_; }
    const std::vector<Diagnostic> &all() const { return items_; }

    // "FILE:LINE: error: message", one per line, in the order found.
    std::string render() const;

private:
    std::vector<Diagnostic> items_;
    std::size_t errors_ = 0;
};

} // namespace qzcc
