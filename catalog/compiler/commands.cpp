/*
 * Carries out the three qzcc commands: building one edition's table source, checking a list of
 * catalogs, and printing chosen master texts. Each loads the master first and passes one
 * Diagnostics through its steps, and `finish` turns what was gathered into stderr output and an
 * exit status. Build and check share the path from profile to catalog to composed edition, but
 * only build renders and writes the result.
 */
#include "commands.h"

#include <cstdio>
#include <iostream>

#include "diagnostics.h"
#include "directives.h"
#include "edition.h"
#include "edition_profile.h"
#include "master.h"
#include "po_file.h"
#include "table_writer.h"

namespace qzcc {
namespace {

// Warnings alone still give status 0. The messages go to stderr, which leaves stdout to the texts
// that `run_number` prints.
int finish(const Diagnostics &diags) {
    std::cerr << diags.render();
    if (diags.has_errors()) {
        std::cerr << diags.error_count() << (diags.error_count() == 1 ? " error" : " errors")
                  << "; nothing written\n";
        return 1;
    }
    return 0;
}

// Cuts at the first dot of the file name, so "po/de.po" and "po/de.new.po" both give "de". The
// result must match an edition in the table.
std::string locale_of(const std::string &path) {
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

int run_build(const BuildRequest &request) {
    Diagnostics diags;
    // The old output goes first, so a run that fails later cannot leave a stale table that looks
    // current. The result is ignored because there may be no old file.
    std::remove(request.output.c_str());
    const Master master = load_master(request.master, {request.fixture}, diags);
    const std::vector<EditionProfile> profiles = read_profiles(request.editions, diags);
    const EditionProfile *profile = find_profile(profiles, request.locale);
    // `compose_edition` is given the profile by reference, so a null one has to end the run here.
    if (profile == nullptr) {
        diags.error(request.editions, 0, "no edition \"" + request.locale + "\" in the table");
        return finish(diags);
    }
    // Without a catalog path `po` stays empty and a null pointer is passed on in its place.
    PoFile po;
    if (!request.po.empty()) po = read_po(request.po, diags);
    const Edition edition = compose_edition(master, request.po.empty() ? nullptr : &po, *profile, diags);
    // Must come before the write: errors from any earlier step keep the output from being made.
    if (diags.has_errors()) return finish(diags);
    // Ends up in the opening comment of the generated source, through `render_tables`.
    std::string provenance = request.master;
    if (!request.po.empty()) provenance += " and " + request.po;
    write_file_atomically(request.output, render_tables(edition, provenance), diags);
    // Called after the write so that a failure reported by it also gives status 1.
    return finish(diags);
}

int run_check(const std::string &master_path, const std::string &editions,
              const std::vector<std::string> &po_files) {
    Diagnostics diags;
    const Master master = load_master(master_path, {}, diags);
    const std::vector<EditionProfile> profiles = read_profiles(editions, diags);
    for (const std::string &path : po_files) {
        const std::string locale = locale_of(path);
        const EditionProfile *profile = find_profile(profiles, locale);
        if (profile == nullptr) {
            diags.error(path, 0, "no edition \"" + locale + "\" in " + editions +
                                     "; name the file <locale>.po");
            // Goes on to the next catalog, so one run reports on all of them.
            continue;
        }
        const PoFile po = read_po(path, diags);
        // The composed edition is dropped; only the diagnostics it adds matter here.
        compose_edition(master, &po, *profile, diags);
    }
    const int status = finish(diags);
    if (status == 0) std::cerr << po_files.size() << " catalog(s) checked, no error\n";
    return status;
}

int run_number(const std::string &master_path, const std::vector<std::string> &keys) {
    Diagnostics diags;
    const Master master = load_master(master_path, {}, diags);
    if (diags.has_errors()) return finish(diags);
    int status = 0;
    for (const std::string &k : keys) {
        int key = 0;
        // At most five digits are let through, so `stoi` cannot overflow or throw; the largest key
        // is 99999, and "007" means 7.
        const bool numeric = !k.empty() && k.size() < 6 && k.find_first_not_of("0123456789") == std::string::npos;
        if (numeric) key = std::stoi(k);
        const MasterEntry *e = numeric ? master.find(1090, key) : nullptr;
        if (e == nullptr) {
            std::cerr << "qzcc: no key " << k << " in " << master_path << "\n";
            // An unknown key makes the final status 1, but the remaining keys are still printed.
            status = 1;
            continue;
        }
        // Written raw: the texts are the host's formats, never ours.
        const std::string line = rewrite_numbered(e->text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return status;
}

} // namespace qzcc
