/*
 * Sorts the words of a command line into flags, an output file and operands in one pass. A usage
 * error does not end the pass: the first is kept and later ones are dropped. parse_key tells a
 * negative number, an operand, from an unknown option.
 */
#include "qzcat/arguments.h"

#include <charconv>

namespace qzcat {

CommandLine parse_command_line(const std::vector<std::string> &args) {
    CommandLine line;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            line.help = true;
        } else if (options && a == "--version") {
            line.version = true;
        } else if (options && a == "--pieces") {
            line.pieces = true;
        } else if (options && a == "--all") {
            line.all = true;
        } else if (options && a == "-o") {
            if (i + 1 == args.size()) {
                if (line.error.empty()) line.error = "-o needs a FILE";
            } else if (line.output) {
                if (line.error.empty()) line.error = "-o given twice";
            } else {
                // Takes the next word whatever it is, even "--", and steps past it.
                line.output = args[++i];
            }
        } else if (options && a.size() > 1 && a[0] == '-' && !parse_key(a)) {
            if (line.error.empty()) line.error = "unknown option '" + a + "'";
        } else {
            line.operands.push_back(a);
        }
    }
    return line;
}

std::optional<int32_t> parse_key(const std::string &text) {
    int32_t key = 0;
    const char *first = text.data(), *last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, key);
    // "1-2" parses as 1 but stops at the second '-', so end falls short of last.
    if (ec != std::errc() || end != last || text.empty()) return std::nullopt;
    return key;
}

} // namespace qzcat
