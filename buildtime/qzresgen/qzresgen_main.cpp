// qzresgen: makes the identification data of a build on the build machine.
//
//   qzresgen record --settings FILE --source OUT.cpp --time OUT.txt
//       stamps the build: the record source that every edition links, and
//       the build time for the editions' resources (once per build)
//   qzresgen resource --settings FILE --time FILE --module NAME
//                     --file-name NAME.EXT --output OUT --section-source OUT.cpp
//       the VS_VERSION_INFO block of one edition, stamped after the record,
//       as raw bytes and as a source that puts them in a .qzversion section
//
// SOURCE_DATE_EPOCH, when set, replaces the clock for both.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "qzresgen/build_clock.h"
#include "qzresgen/build_settings.h"
#include "qzresgen/date_text.h"
#include "output_file/output_file.h"
#include "qzresgen/record_source.h"
#include "qzresgen/section_source.h"
#include "qzresgen/version_block.h"

namespace {

namespace fs = std::filesystem;

int usage() {
    std::cerr << "usage: qzresgen record --settings FILE --source OUT.cpp --time OUT.txt\n"
                 "       qzresgen resource --settings FILE --time FILE --module NAME\n"
                 "                         --file-name FILE --output OUT --section-source OUT.cpp\n";
    return 2;
}

int fail(const std::string &message) {
    std::cerr << "qzresgen: error: " << message << "\n";
    return 1;
}

bool parse_options(const std::vector<std::string> &args, const std::vector<std::string> &names,
                   std::map<std::string, std::string> &out) {
    for (std::size_t i = 0; i < args.size(); i += 2) {
        bool known = false;
        for (const auto &n : names) known = known || args[i] == "--" + n;
        if (!known || i + 1 == args.size()) return false;
        out[args[i].substr(2)] = args[i + 1];
    }
    return out.size() == names.size();
}

// Every output must be a file we may replace, and neither an input nor the
// other output of the same run: the rename would destroy the input.
bool outputs_allowed(const std::map<std::string, std::string> &opt, const std::vector<std::string> &inputs,
                     const std::vector<std::string> &outputs) {
    std::vector<std::string> input_paths;
    for (const std::string &input : inputs) input_paths.push_back(opt.at(input));
    bool allowed = true;
    for (const std::string &name : outputs) {
        const std::string refused = output_file::refusal(opt.at(name), input_paths);
        if (refused.empty()) continue;
        std::cerr << "qzresgen: error: --" << name << " " << opt.at(name) << " " << refused << "\n";
        allowed = false;
    }
    std::error_code ec;
    const fs::path first = fs::weakly_canonical(opt.at(outputs[0]), ec);
    const fs::path second = fs::weakly_canonical(opt.at(outputs[1]), ec);
    if (allowed && !ec && first == second) {
        std::cerr << "qzresgen: error: --" << outputs[0] << " and --" << outputs[1] << " name the same file\n";
        allowed = false;
    }
    return allowed;
}

bool load_settings(const std::string &path, resgen::BuildSettings &settings) {
    std::vector<std::string> errors;
    if (resgen::read_settings(path, settings, errors)) return true;
    for (const auto &e : errors) std::cerr << "qzresgen: error: " << e << "\n";
    return false;
}

int make_record(const std::map<std::string, std::string> &opt) {
    if (!outputs_allowed(opt, {"settings"}, {"source", "time"})) return 1;
    resgen::BuildSettings settings;
    if (!load_settings(opt.at("settings"), settings)) return 1;
    int64_t build_time = 0;
    std::string error;
    if (!resgen::build_clock(build_time, error)) return fail(error);
    const std::string text = resgen::date_text(build_time);
    if (text.empty()) return fail("cannot render the build time in the local time zone");
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E)
            return fail("the local time zone's abbreviation is not ASCII: " + text);

    // The source first: the time file is what the editions' resources wait on.
    if (!output_file::write_if_changed(opt.at("source"),
                                          resgen::record_source(settings, build_time, text), error) ||
        !output_file::write_if_changed(opt.at("time"), std::to_string(build_time) + "\n", error))
        return fail(error);
    return 0;
}

bool read_build_time(const std::string &path, int64_t &build_time) {
    if (!resgen::unreadable_input(path).empty()) return false;
    std::ifstream in(path);
    return static_cast<bool>(in >> build_time) && build_time >= 0;
}

int make_resource(const std::map<std::string, std::string> &opt) {
    if (!outputs_allowed(opt, {"settings", "time"}, {"output", "section-source"})) return 1;
    resgen::BuildSettings settings;
    if (!load_settings(opt.at("settings"), settings)) return 1;
    int64_t build_time = 0, now = 0;
    if (!read_build_time(opt.at("time"), build_time))
        return fail(opt.at("time") + ": no build time (the record is made first)");
    std::string error;
    if (!resgen::build_clock(now, error)) return fail(error);
    // A clock stepped back since the record was made must not give a
    // resource older than the build it belongs to.
    if (now < build_time) now = build_time;

    const resgen::EditionIdentity edition{opt.at("module"), opt.at("file-name"),
                                          static_cast<uint32_t>(now)};
    const std::vector<unsigned char> block = resgen::version_block(settings, edition, error);
    if (block.empty()) return fail(opt.at("module") + ": " + error);
    if (!output_file::write_if_changed(opt.at("output"), std::string(block.begin(), block.end()), error) ||
        !output_file::write_if_changed(opt.at("section-source"),
                                          resgen::section_source(opt.at("module"), block), error))
        return fail(error);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string command = args[0];
    args.erase(args.begin());
    std::map<std::string, std::string> opt;
    if (command == "record" && parse_options(args, {"settings", "source", "time"}, opt))
        return make_record(opt);
    if (command == "resource" &&
        parse_options(args, {"settings", "time", "module", "file-name", "output", "section-source"},
                      opt))
        return make_resource(opt);
    return usage();
}
