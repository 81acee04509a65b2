// What the fuzz targets read once at start-up: the real English master, the
// edition table and the locales this build made. A broken source tree is
// not something to fuzz, so any problem here ends the run at once.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "rules/edition_profile.h"
#include "rules/master.h"
#include "common/text_escape.h"

namespace fuzz {

inline std::string catalog_path(const std::string &name) {
    return std::string(QZLEX_FUZZ_CATALOG_DIR) + "/" + name;
}

inline void die_on(const qzcc::Diagnostics &diags, const char *what) {
    if (!diags.has_errors()) return;
    const std::string report = diags.render();
    std::fprintf(stderr, "fuzz: cannot read %s:\n", what);
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::abort();
}

inline std::vector<std::string> locales() {
    std::vector<std::string> out;
    std::istringstream in(QZLEX_FUZZ_LOCALES);
    for (std::string l; std::getline(in, l, ';');) out.push_back(l);
    return out;
}

inline const qzcc::Master &real_master() {
    static const qzcc::Master master = [] {
        qzcc::Diagnostics diags;
        qzcc::Master m = qzcc::load_master(catalog_path("messages.pot"), {}, diags);
        die_on(diags, "the English master");
        return m;
    }();
    return master;
}

inline const std::vector<qzcc::EditionProfile> &profiles() {
    static const std::vector<qzcc::EditionProfile> all = [] {
        qzcc::Diagnostics diags;
        std::vector<qzcc::EditionProfile> p = qzcc::read_profiles(catalog_path("editions.txt"), diags);
        die_on(diags, "the edition table");
        return p;
    }();
    return all;
}

// Bytes as printable ASCII, the rest as \xHH, for a failure report.
inline std::string printable(const std::string &s) { return common::escape_bytes(s, common::Shown::ascii_only); }

// A broken property: says what and stops the run, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const std::string &what) {
    std::fwrite(what.data(), 1, what.size(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

} // namespace fuzz
