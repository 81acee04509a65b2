// qzcc: the catalog compiler. CMake runs it once per edition to turn the
// English master and the locale's PO file into the module's table source;
// its other commands serve the build and the maintainers. The command table
// below is the whole command line: the usage text is made from it.
#include <array>
#include <cstdio>
#include <exception>
#include <new>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "rules/check_command.h"
#include "qzcc/commands.h"
#include "qzcc/master_comments.h"
#include "common/text_escape.h"

namespace {

struct Options {
    qzcc::BuildRequest request;
    std::optional<std::string> expect;
    std::vector<std::string> rest; // the operands: files or keys
};

enum class Operands { none, some };

struct Command {
    const char *name;
    const char *synopsis;     // what follows the name in the usage
    const char *summary;      // one line of what it does
    std::vector<const char *> options; // those that apply, the required first
    std::size_t required;     // how many of `options` must be given
    Operands operands;
    const char *operands_needed; // "at least one PO file"
    int (*run)(const Options &);
};

int usage_error(const std::string &message);

const std::array<Command, 6> commands = {{
    {"build", "--master FILE --editions FILE --locale LL [--po FILE] [--fixture] --output FILE",
     "checks an edition and writes its table source (only when it changed)",
     {"--master", "--editions", "--locale", "--output", "--po", "--fixture"}, 4, Operands::none, nullptr,
     [](const Options &o) {
         // "-" is standard output to the other commands; a table source is
         // only ever written to a file, so it is refused rather than made.
         if (o.request.output == "-") return usage_error("build writes its table source to a file; --output - names none");
         return qzcc::run_build(o.request);
     }},
    {"check", "--master FILE --editions FILE FILE.po...",
     "checks PO files without building; the locale is the file's base name", {"--master", "--editions"}, 2,
     Operands::some, "at least one PO file",
     [](const Options &o) { return qzcc::run_check(o.request.master, o.request.editions, o.rest); }},
    {"number", "--master FILE KEY...", "prints the form of each key's English text that an edition may store",
     {"--master"}, 1, Operands::some, "at least one key",
     [](const Options &o) { return qzcc::run_number(o.request.master, o.rest); }},
    {"editions", "--editions FILE [--expect LL,LL,...]", "checks the edition table and prints its locales",
     {"--editions", "--expect"}, 1, Operands::none, nullptr,
     [](const Options &o) { return qzcc::run_editions(o.request.editions, o.expect ? &*o.expect : nullptr); }},
    {"arguments", "--master FILE --output FILE",
     "writes the table of the arguments each key takes (Markdown; - for standard output)", {"--master", "--output"}, 2,
     Operands::none, nullptr, [](const Options &o) { return qzcc::run_arguments(o.request.master, o.request.output); }},
    {"comments", "--master FILE --editions FILE [--output FILE]",
     "checks the master's #. comments against its texts; with --output, writes the master with them\n"
     "          (the master itself, a new file, or - for standard output)",
     {"--master", "--editions", "--output"}, 2, Operands::none, nullptr,
     [](const Options &o) { return qzcc::run_comments(o.request.master, o.request.editions, o.request.output); }},
}};

std::string usage_text() {
    std::string out;
    for (const Command &c : commands)
        out += std::string(out.empty() ? "usage: " : "       ") + "qzcc " + c.name + " " + c.synopsis + "\n";
    out += "\n";
    for (const Command &c : commands) {
        std::string name = c.name;
        name.resize(std::max<std::size_t>(name.size() + 1, 10), ' ');
        out += name + c.summary + "\n";
    }
    return out;
}

int usage_error(const std::string &message) {
    std::cerr << "qzcc: " << common::escape_bytes(message) << "\n" << usage_text();
    return 2;
}

// The usage on standard output; a write that fails says why.
int help() {
    std::fputs(usage_text().c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::perror("qzcc: standard output");
    return 1;
}

// Where an option's value goes; null for one that is not an option.
std::string *value_of(Options &o, const std::string &option) {
    if (option == "--master") return &o.request.master;
    if (option == "--editions") return &o.request.editions;
    if (option == "--locale") return &o.request.locale;
    if (option == "--po") return &o.request.po;
    if (option == "--output") return &o.request.output;
    if (option == "--expect") return &o.expect.emplace();
    return nullptr;
}

// Holds the command's own rules: the options that apply, those it needs,
// and its operands.
int check_command_line(const Command &c, const Options &o, const std::vector<std::string> &seen) {
    for (const std::string &s : seen) {
        bool applies = false;
        for (const char *a : c.options) applies = applies || s == a;
        if (!applies) return usage_error(s + " does not apply to " + c.name);
    }
    for (std::size_t i = 0; i < c.required; ++i) {
        bool given = false;
        for (const std::string &s : seen) given = given || s == c.options[i];
        if (!given) return usage_error(std::string(c.name) + " needs " + c.options[i]);
    }
    if (c.operands == Operands::none && !o.rest.empty())
        return usage_error(std::string(c.name) + " takes no file arguments, found " + o.rest[0]);
    if (c.operands == Operands::some && o.rest.empty())
        return usage_error(std::string(c.name) + " needs " + c.operands_needed);
    return 0;
}

int run(int argc, char **argv) {
    if (argc < 2) return usage_error("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") return help();
    Options o;
    std::vector<std::string> seen;
    bool options_end = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_end || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            o.rest.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        if (arg == "--help") return help();
        for (const std::string &s : seen)
            if (s == arg) return usage_error(arg + " given twice");
        seen.push_back(arg);
        if (arg == "--fixture") {
            o.request.fixture = true;
            continue;
        }
        std::string *into = value_of(o, arg);
        if (into == nullptr) return usage_error("unknown option " + arg);
        if (i + 1 >= argc) return usage_error(arg + " needs a value");
        *into = argv[++i];
        if (into->empty() && arg != "--expect") return usage_error(arg + " needs a value, found an empty one");
    }
    for (const Command &c : commands) {
        if (command != c.name) continue;
        if (const int status = check_command_line(c, o, seen)) return status;
        return c.run(o);
    }
    return usage_error("unknown command " + command);
}

} // namespace

// Whatever runs out of memory (a catalog that is large, a limit that is
// low) ends the run with a message and status 1, never with an abort; what
// was being built is not written.
int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("qzcc: out of memory; nothing written\n", stderr);
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qzcc: cannot go on: %s; nothing written\n", e.what());
        return 1;
    }
}
