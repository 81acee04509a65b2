/*
 * Runs the rules over PO files: the master and the edition table are read once, then each catalog
 * is matched to a profile by its file name, parsed and composed into an edition. One Diagnostics
 * gathers the problems of the whole run, so its limits are shared by the catalogs, and finish
 * turns it into the exit status.
 */
#include "rules/check_command.h"

#include <iostream>

#include "common/native_path.h"
#include "rules/diagnostics.h"
#include "rules/edition.h"
#include "rules/edition_profile.h"
#include "rules/master.h"
#include "rules/po_file.h"

namespace qzcc {

std::string locale_of(const std::string &path) {
    // The platform's separators: on Windows catalog\fr.po as well as catalog/fr.po.
    const std::string name = native_path::to_utf8(native_path::from_utf8(path).filename());
    // "fr.review.po" gives "fr", and ".po" gives an empty locale.
    std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

CheckedCatalog check_catalog(const Master &master, const std::vector<EditionProfile> &profiles,
                             const std::string &editions, const std::string &path, Diagnostics &diags,
                             FuzzyEntries fuzzy) {
    CheckedCatalog checked;
    checked.locale = locale_of(path);
    checked.profile = find_profile(profiles, checked.locale);
    // Without a profile there are no rules to apply, so the file and the edition stay empty;
    // run_check still goes on to the next catalog.
    if (checked.profile == nullptr) {
        diags.error(path, 0, "no edition \"" + checked.locale + "\" in " + editions + "; name the file <locale>.po");
        return checked;
    }
    checked.po = read_po(path, diags);
    checked.edition = compose_edition(master, &checked.po, *checked.profile, diags, fuzzy);
    return checked;
}

int run_check(const std::string &master_path, const std::string &editions,
              const std::vector<std::string> &po_files, FuzzyEntries fuzzy) {
    Diagnostics diags;
    const Master master = load_master(master_path, {}, diags);
    const std::vector<EditionProfile> profiles = read_profiles(editions, diags);
    for (const std::string &path : po_files) check_catalog(master, profiles, editions, path, diags, fuzzy);
    const int status = finish(diags);
    // Warnings leave the status at 0, so this line can follow them.
    if (status == 0) std::cerr << po_files.size() << (po_files.size() == 1 ? " catalog" : " catalogs") << " checked, no error\n";
    return status;
}

} // namespace qzcc
