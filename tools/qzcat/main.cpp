// qzcat: the reference host. It loads modules through the real ABI and
// prints their texts, and gives translators the catalog compiler's checks.
// Texts are written raw, never used as a format: they are the host's
// formats, and their directives mean nothing to printf. Each command has
// a file of its own; this one holds the table of them and the usage.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "common/text_escape.h"
#include "qzcat/arguments.h"
#include "qzcat/commands.h"
#include "qzcat/locations.h"
#include "qzcat/output.h"
#include "qzlex731/hostkit/utf8_arguments.h"

namespace {

using qzcat::Operands;

// The commands. A row's synopsis and summary make its line of the usage;
// its operands are counted before it runs.
struct Command {
    const char *name;
    const char *synopsis; // after "qzcat "
    const char *summary;
    std::size_t min_operands, max_operands;
    const char *needs; // what "NAME needs ..." names when too few are given
    int (*run)(const Operands &, const qzcat::CommandLine &);
    bool takes_pieces; // --pieces
};

constexpr std::size_t any_number = static_cast<std::size_t>(-1);

constexpr Command commands[] = {
    {"dump", "dump LOCALE", "print every text of an edition, KEY<tab>TEXT", 1, 1, "a LOCALE",
     [](const Operands &o, const qzcat::CommandLine &) { return qzcat::dump_command(o); }, false},
    {"show", "show KEY", "one key in every built edition", 1, 1, "a KEY",
     [](const Operands &o, const qzcat::CommandLine &) { return qzcat::show_command(o); }, false},
    {"render", "render LOCALE KEY [ARG...]", "a text filled in with the ARGs by a demonstration formatter", 2,
     any_number, "a LOCALE and a KEY",
     [](const Operands &o, const qzcat::CommandLine &line) { return qzcat::render_command(o, line.pieces); }, true},
    {"render", "render --pieces LOCALE KEY", "how the host kit reads the text, piece by piece", 2, any_number,
     "a LOCALE and a KEY", nullptr, true},
    {"review", "review FILE.po|LOCALE [-o FILE]", "an HTML page to review an edition in a browser", 0, 1,
     "a FILE.po or a LOCALE",
     [](const Operands &o, const qzcat::CommandLine &line) { return qzcat::review_command(o, line.all, line.output); },
     false},
    {"review", "review --all [-o FILE]", "the index page of every edition", 0, 0, "", nullptr, false},
    {"stats", "stats", "kinds of keys per built edition", 0, 0, "",
     [](const Operands &o, const qzcat::CommandLine &) { return qzcat::stats_command(o); }, false},
    {"number", "number KEY...", "the forms an edition may store for English texts", 1, any_number, "a KEY",
     [](const Operands &o, const qzcat::CommandLine &) { return qzcat::number_command(o); }, false},
    {"check", "check FILE.po...", "check catalogs without building", 1, any_number, "a FILE.po",
     [](const Operands &o, const qzcat::CommandLine &) { return qzcat::check_command(o); }, false},
    {"version", "version LOCALE|FILE", "the build record and version resource of a module", 1, 1,
     "a LOCALE or a module FILE",
     [](const Operands &o, const qzcat::CommandLine &) { return qzcat::version_command(o); }, false},
};

// The synopses stand in one column, as wide as the widest and two blanks.
constexpr std::size_t synopsis_column() {
    std::size_t widest = 0;
    for (const Command &c : commands) widest = std::max(widest, std::char_traits<char>::length(c.synopsis));
    return widest + 2;
}

std::string usage_line(const char *lead, const std::string &synopsis, const char *summary) {
    std::string line = std::string(lead) + "qzcat " + synopsis;
    if (*summary != 0) line += std::string(synopsis_column() - synopsis.size(), ' ') + summary;
    return line + "\n";
}

std::string usage_text() {
    std::string text = usage_line("usage: ", "LOCALE KEY", "print one text of the message set");
    for (const Command &c : commands) text += usage_line("       ", c.synopsis, c.summary);
    return text + usage_line("       ", "--help | --version", "");
}

int help() {
    std::fputs(usage_text().c_str(), stdout);
    std::fputs("\nModules are looked for in QZLEX_MODULE_DIR, the catalog sources in QZLEX_CATALOG_DIR;\n"
               "by default in the folders installed beside qzcat. Exit status: 0 done, 1 failed, 2 usage.\n",
               stdout);
    return 0;
}

int run(const qzcat::CommandLine &line) {
    const Operands &operands = line.operands;
    if (operands.empty()) return qzcat::usage_error("no command");
    const std::string &name = operands[0];
    const Operands rest(operands.begin() + 1, operands.end());
    for (const Command &c : commands) {
        if (name != c.name || c.run == nullptr) continue;
        if (line.pieces && !c.takes_pieces) return qzcat::usage_error("--pieces goes with render only");
        if ((line.all || line.output) && name != "review") return qzcat::usage_error("--all and -o go with review only");
        if (rest.size() < c.min_operands) return qzcat::usage_error(name + " needs " + c.needs);
        if (rest.size() > c.max_operands) return qzcat::usage_error("too many arguments for " + name);
        return c.run(rest, line);
    }
    if (line.pieces) return qzcat::usage_error("--pieces goes with render only");
    if (line.all || line.output) return qzcat::usage_error("--all and -o go with review only");
    if (operands.size() == 2) return qzcat::print_command(operands);
    if (operands.size() == 1)
        return qzcat::usage_error("'" + name + "' is not a command (to print a text: qzcat LOCALE KEY)");
    return qzcat::usage_error("too many arguments");
}

} // namespace

int qzcat::usage_error(const std::string &message) {
    std::cerr << "qzcat: " << common::escape_bytes(message) << "\n" << usage_text() << "Try 'qzcat --help' for more.\n";
    return 2;
}

int main(int argc, char **argv) {
    std::vector<std::string> arguments = qzlex731::hostkit::utf8_arguments(argc, argv);
    if (!arguments.empty()) arguments.erase(arguments.begin()); // the program's name
    const qzcat::CommandLine line = qzcat::parse_command_line(arguments);
    if (!line.error.empty()) return qzcat::usage_error(line.error);
    if (line.help) return qzcat::finish(help());
    if (line.version) {
        std::printf("qzcat (qzlex731) %s\n", QZLEX_VERSION);
        return qzcat::finish(0);
    }
    // The catalog sources are read by the compiler's own code; whatever it
    // throws on a file it cannot take ends this run with a message, not
    // with an abort.
    try {
        return qzcat::finish(run(line));
    } catch (const std::bad_alloc &) {
        std::fflush(stdout);
        std::fputs("qzcat: out of memory\n", stderr);
        return 1;
    } catch (const std::exception &e) {
        std::fflush(stdout);
        qzcat::complain(std::string("cannot go on: ") + e.what() + " (catalog sources: " + qzlex731::hostkit::catalog_directory() + ")");
        return 1;
    }
}
