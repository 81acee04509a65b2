// qzcc: the catalog compiler. CMake runs it once per edition to turn the
// English master and the locale's PO file into the module's table source.
//
//   qzcc build    --master M --editions E --locale L [--po P] [--fixture] --output O
//   qzcc check    --master M --editions E FILE.po...
//   qzcc number   --master M KEY...
//   qzcc editions --editions E [--expect LOCALES]
//   qzcc arguments --master M --output O
#include <cstdio>
#include <exception>
#include <new>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "text_escape.h"

namespace {

const char usage_text[] =
    "usage: qzcc build --master FILE --editions FILE --locale LL [--po FILE] [--fixture] --output FILE\n"
    "       qzcc check --master FILE --editions FILE FILE.po...\n"
    "       qzcc number --master FILE KEY...\n"
    "       qzcc editions --editions FILE [--expect LL,LL,...]\n"
    "       qzcc arguments --master FILE --output FILE\n"
    "\n"
    "build     checks an edition and writes its table source (only when it changed)\n"
    "check     checks PO files without building; the locale is the file's base name\n"
    "number    prints the numbered form of each key's English text\n"
    "editions  checks the edition table and prints its locales\n"
    "arguments writes the table of the arguments each key takes (Markdown; - for standard output)\n";

int usage_error(const std::string &message) {
    std::cerr << "qzcc: " << qzcc::escape_bytes(message) << "\n" << usage_text;
    return 2;
}

// The usage on standard output; a write that fails says why.
int help() {
    std::fputs(usage_text, stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::perror("qzcc: standard output");
    return 1;
}

struct Options {
    qzcc::BuildRequest request;
    std::optional<std::string> expect;
    std::vector<std::string> rest;
};

int run(int argc, char **argv) {
    if (argc < 2) return usage_error("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        return help();
    }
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
        if (arg == "--help") {
            return help();
        }
        for (const std::string &s : seen)
            if (s == arg) return usage_error(arg + " given twice");
        seen.push_back(arg);
        if (arg == "--fixture") {
            o.request.fixture = true;
            continue;
        }
        std::string *into = arg == "--master"     ? &o.request.master
                            : arg == "--editions" ? &o.request.editions
                            : arg == "--locale"   ? &o.request.locale
                            : arg == "--po"       ? &o.request.po
                            : arg == "--output"   ? &o.request.output
                                                  : nullptr;
        if (arg == "--expect") {
            o.expect.emplace();
            into = &*o.expect;
        }
        if (into == nullptr) return usage_error("unknown option " + arg);
        if (i + 1 >= argc) return usage_error(arg + " needs a value");
        *into = argv[++i];
        if (into->empty() && arg != "--expect") return usage_error(arg + " needs a value, found an empty one");
    }
    auto need = [&](const std::string &value, const char *option) {
        return value.empty() ? usage_error(command + " needs " + option) : 0;
    };
    auto only = [&](std::initializer_list<const char *> allowed) {
        for (const std::string &s : seen) {
            bool ok = false;
            for (const char *a : allowed) ok = ok || s == a;
            if (!ok) return usage_error(s + " does not apply to " + command);
        }
        return 0;
    };
    if (command == "build") {
        if (int e = only({"--master", "--editions", "--locale", "--po", "--fixture", "--output"}); e) return e;
        for (auto [value, option] : {std::pair{&o.request.master, "--master"}, {&o.request.editions, "--editions"},
                                     {&o.request.locale, "--locale"}, {&o.request.output, "--output"}})
            if (int e = need(*value, option); e) return e;
        if (!o.rest.empty()) return usage_error("build takes no file arguments, found " + o.rest[0]);
        // "-" is standard output to the other commands; a table source is
        // only ever written to a file, so it is refused rather than made.
        if (o.request.output == "-") return usage_error("build writes its table source to a file; --output - names none");
        return qzcc::run_build(o.request);
    }
    if (command == "check") {
        if (int e = only({"--master", "--editions"}); e) return e;
        if (int e = need(o.request.master, "--master"); e) return e;
        if (int e = need(o.request.editions, "--editions"); e) return e;
        if (o.rest.empty()) return usage_error("check needs at least one PO file");
        return qzcc::run_check(o.request.master, o.request.editions, o.rest);
    }
    if (command == "number") {
        if (int e = only({"--master"}); e) return e;
        if (int e = need(o.request.master, "--master"); e) return e;
        if (o.rest.empty()) return usage_error("number needs at least one key");
        return qzcc::run_number(o.request.master, o.rest);
    }
    if (command == "editions") {
        if (int e = only({"--editions", "--expect"}); e) return e;
        if (int e = need(o.request.editions, "--editions"); e) return e;
        if (!o.rest.empty()) return usage_error("editions takes no file arguments, found " + o.rest[0]);
        return qzcc::run_editions(o.request.editions, o.expect ? &*o.expect : nullptr);
    }
    if (command == "arguments") {
        if (int e = only({"--master", "--output"}); e) return e;
        if (int e = need(o.request.master, "--master"); e) return e;
        if (int e = need(o.request.output, "--output"); e) return e;
        if (!o.rest.empty()) return usage_error("arguments takes no file arguments, found " + o.rest[0]);
        return qzcc::run_arguments(o.request.master, o.request.output);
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
