// qzcat's command line: options first or anywhere before "--", operands
// after, and numbers read whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qzcat {

struct CommandLine {
    bool help = false, version = false;
    bool pieces = false; // render --pieces
    bool all = false;    // review --all
    std::optional<std::string> output; // review -o FILE
    std::vector<std::string> operands;
    std::string error; // a usage error, already a sentence
};

// "--help"/"-h", "--version", "--pieces", "--all" and "-o FILE" anywhere
// before "--"; any other word that
// starts with '-' and is not a negative number is an unknown option. "-"
// alone is an operand.
CommandLine parse_command_line(const std::vector<std::string> &args);

// The key a whole decimal argument names, within the 32-bit range a lookup
// takes; nothing for "", "-", "1-2", "0x10", " 1", "+1" or 4294967297.
std::optional<int32_t> parse_key(const std::string &text);

} // namespace qzcat
