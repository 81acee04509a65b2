// The directive notation of the message texts: parsing, and the numbered
// forms that editions use for texts of two or more arguments.
//
//   plain argument   %[@][*][width][.precision][l]conv   conv: s d b l
//   numbered         %#N conv              (nothing between % and conv)
//                    %#N,<body>conv        (e.g. %#2,31b  %#4,@ld)
//                    %@#A*#Bs              (the numbered star form)
//   no argument      %n  line break        %1z %2z %3z  class prefix
//                    %1  bare, no letter after the digit
//                    %w  break mark (editions only)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qzcc {

struct Directive {
    enum class Kind { argument, line_break, class_prefix, bare_one, break_mark };
    Kind kind;
    std::size_t offset; // byte offset of the percent sign
    std::size_t length; // bytes
    // Arguments only:
    std::string body;   // what stands between % and conv in the plain form: "@*", ".31", "@l"
    char conversion = 0;
    bool numbered = false;
    int number = 0;        // first argument number (numbered forms)
    int second_number = 0; // star forms: the number after the star
    int class_digit = 0;   // class prefixes

    bool star() const { return body.find('*') != std::string::npos; }
    int argument_count() const { return kind == Kind::argument ? (star() ? 2 : 1) : 0; }
    std::string plain_form() const { return "%" + body + conversion; }
};

struct DirectiveProblem {
    std::size_t offset;
    std::string message;
};

struct ParsedText {
    // A text of a million stray percent signs yields a million problems;
    // only the first few are kept, and all are counted.
    static constexpr std::size_t max_problems = 8;
    // Likewise a text of a million directives, which no edition may hold:
    // the first few hundred are kept (far more than any text has), and
    // every kind is counted, so that the memory stays that of the text.
    static constexpr std::size_t max_directives = 256;

    std::vector<Directive> directives; // the first max_directives, in order
    std::vector<DirectiveProblem> problems;
    std::size_t problem_count = 0;
    std::size_t directive_count = 0; // kept or not
    int kind_counts[5] = {};         // by Directive::Kind, kept or not
    int argument_total = 0;          // the arguments of all of them

    std::vector<Directive> arguments() const;
    int argument_count() const;
    int count(Directive::Kind kind) const;
};

ParsedText parse_directives(std::string_view text);

// The numbered form of a plain argument directive whose first argument is
// `number`: %s -> %#1s, %31b -> %#2,31b, %@*s -> %@#1*#2s. The plain star
// form %*s has none; it is returned unchanged.
std::string numbered_form(const Directive &plain, int number);

// The text with every argument directive rewritten in numbered form, the
// arguments numbered from 1 in reading order; every other byte unchanged.
std::string rewrite_numbered(const std::string &text);

// The forms that the English master may use.
bool is_master_form(const Directive &d);

} // namespace qzcc
