// qzcc arguments: the reference table of which keys take which arguments,
// made from the English master so that it can never drift from the texts.
// The table is Markdown, for the host developers' notation reference.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "qzcc/commands.h"
#include "rules/diagnostics.h"
#include "notation/directives.h"
#include "rules/master.h"
#include "output_file/output_file.h"
#include "qzlex731.h"
#include "qzcc/table_writer.h"

namespace qzcc {
namespace {

std::string code(const std::string &text) { return "`" + text + "`"; }

// "1 `%s`, 2 `%31b`, 3 `%.31s`": each argument number with the directive
// that takes it; a star form takes two numbers.
std::string arguments_column(const ParsedText &parsed) {
    std::string out;
    int number = 1;
    for (const Directive &d : parsed.arguments()) {
        if (!out.empty()) out += ", ";
        if (d.star())
            out += std::to_string(number) + "+" + std::to_string(number + 1) + " ";
        else
            out += std::to_string(number) + " ";
        out += code(d.plain_form());
        number += d.argument_count();
    }
    return out;
}

// What an edition writes for the arguments, where numbered forms apply.
std::string numbered_column(const ParsedText &parsed) {
    const std::vector<Directive> arguments = parsed.arguments();
    if (arguments.size() < 2) return "plain form";
    std::string out;
    int number = 1;
    for (const Directive &d : arguments) {
        if (!out.empty()) out += " ";
        out += code(numbered_form(d, number));
        number += d.argument_count();
    }
    return out;
}

std::string other_column(const ParsedText &parsed) {
    std::string out;
    auto add = [&](const std::string &form, int count) {
        if (count == 0) return;
        if (!out.empty()) out += ", ";
        out += code(form);
        if (count > 1) out += " ×" + std::to_string(count);
    };
    int prefixes[4] = {0, 0, 0, 0};
    for (const Directive &d : parsed.directives)
        if (d.kind == Directive::Kind::class_prefix) ++prefixes[d.class_digit];
    for (int digit = 1; digit <= 3; ++digit) add("%" + std::to_string(digit) + "z", prefixes[digit]);
    add("%1", parsed.count(Directive::Kind::bare_one));
    add("%n", parsed.count(Directive::Kind::line_break));
    return out;
}

std::string render_reference(const Master &master) {
    std::ostringstream out;
    out << "<!-- Made from the English master by qzcc arguments; do not edit. -->\n\n"
        << "| Key | Arguments | Argument numbers and directives | In an edition | Other directives |\n"
        << "|---:|---:|---|---|---|\n";
    std::vector<int> bare;
    for (const MasterEntry &e : master.entries) {
        if (e.set != MESSAGE_SET_NUMBER) continue;
        const ParsedText parsed = parse_directives(e.text);
        if (parsed.directives.empty()) {
            bare.push_back(e.key);
            continue;
        }
        const int count = parsed.argument_count();
        out << "| " << e.key << " | " << count << " | " << arguments_column(parsed) << " | "
            << (count == 0 ? "" : numbered_column(parsed)) << " | " << other_column(parsed) << " |\n";
    }
    out << "\nKeys that hold no directive at all, and so take no argument (" << bare.size()
        << "): ";
    for (std::size_t i = 0; i < bare.size(); ++i) out << (i ? ", " : "") << bare[i];
    out << ".\n";
    return out.str();
}

} // namespace

int run_arguments(const std::string &master_path, const std::string &output) {
    Diagnostics diags;
    const Master master = load_master(master_path, {}, diags);
    if (!diags.has_errors()) {
        const std::string content = render_reference(master);
        if (output == "-") {
            std::cout << content << std::flush;
            if (!std::cout) diags.error("standard output", 0, "cannot write the table");
        } else if (const std::string refused = output_file::refusal(output, {master_path}); !refused.empty()) {
            // Never replace a device, a folder or the master with the table.
            diags.error(output, 0, refused);
        } else if (std::string error; !output_file::write_if_changed(output, content, error)) {
            // An unchanged table is left alone, so nothing downstream rebuilds.
            diags.error(output, 0, error);
        }
    }
    return finish(diags, "nothing written");
}

} // namespace qzcc
