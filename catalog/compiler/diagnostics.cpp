#include "diagnostics.h"

namespace qzcc {
namespace {

// Messages quote the catalog (a msgctxt, an unknown escape): a control
// character from it must neither break the one-line-per-problem report
// nor reach the terminal, so it is shown as \xHH.
std::string printable(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        static const char digits[] = "0123456789ABCDEF";
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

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
        out += printable(d.file) + ":" + std::to_string(d.line) + ": ";
        out += d.severity == Diagnostic::Severity::error ? "error: " : "warning: ";
        out += printable(d.message) + "\n";
    }
    return out;
}

} // namespace qzcc
