// qzcc: the catalog compiler. CMake runs it once per edition to turn the
// English master and the locale's PO file into the module's table source.
//
//   qzcc build  --master M --editions E --locale L [--po P] [--fixture] --output O
//   qzcc check  --master M --editions E FILE.po...
//   qzcc number --master M KEY...
//   qzcc arguments --master M --output O
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"

namespace {

int usage() {
    std::cerr << "usage: qzcc build --master FILE --editions FILE --locale LL [--po FILE] "
                 "[--fixture] --output FILE\n"
                 "       qzcc check --master FILE --editions FILE FILE.po...\n"
                 "       qzcc number --master FILE KEY...\n"
                 "       qzcc arguments --master FILE --output FILE\n";
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    qzcc::BuildRequest request;
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string &into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--master") ok = value(request.master);
        else if (arg == "--editions") ok = value(request.editions);
        else if (arg == "--locale") ok = value(request.locale);
        else if (arg == "--po") ok = value(request.po);
        else if (arg == "--output") ok = value(request.output);
        else if (arg == "--fixture") request.fixture = true;
        else if (arg.rfind("--", 0) == 0) ok = false;
        else rest.push_back(arg);
        if (!ok) return usage();
    }
    if (request.master.empty()) return usage();
    if (command == "build") {
        if (request.editions.empty() || request.locale.empty() || request.output.empty() || !rest.empty())
            return usage();
        return qzcc::run_build(request);
    }
    if (command == "check") {
        if (request.editions.empty() || rest.empty()) return usage();
        return qzcc::run_check(request.master, request.editions, rest);
    }
    if (command == "number") {
        if (rest.empty()) return usage();
        return qzcc::run_number(request.master, rest);
    }
    if (command == "arguments" && !request.output.empty() && rest.empty())
        return qzcc::run_arguments(request.master, request.output);
    return usage();
}
