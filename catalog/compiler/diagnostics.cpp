#include "diagnostics.h"

namespace qzcc {

void Diagnostics::error(const std::string &file, std::size_t line, std::string message) {
    items_.push_back({Diagnostic::Severity::error, file, line, std::move(message)});
    ++errors_;
}

void Diagnostics::warning(const std::string &file, std::size_t line, std::string message) {
    items_.push_back({Diagnostic::Severity::warning, file, line, std::move(message)});
}

std::string Diagnostics::render() const {
    std::string out;
    for (const Diagnostic &d : items_) {
        out += d.file + ":" + std::to_string(d.line) + ": ";
        out += d.severity == Diagnostic::Severity::error ? "error: " : "warning: ";
        out += d.message + "\n";
    }
    return out;
}

} // namespace qzcc
