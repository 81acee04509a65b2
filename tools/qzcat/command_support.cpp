// What qzcat's commands share.
#include <iostream>

#include "common/native_path.h"
#include "common/text_escape.h"
#include "qzcat/arguments.h"
#include "qzcat/commands.h"
#include "qzcat/locations.h"
#include "qzcat/output.h"

namespace qzcat {

// Joined with the platform's separator, so a message shows one in a path
// and an extended-length folder (\\?\Z:\...) stays one.
std::string catalog_file(const char *name) {
    return native_path::to_utf8(native_path::from_utf8(qzlex731::hostkit::catalog_directory()) / name);
}

std::optional<std::vector<qzcc::EditionProfile>> editions() {
    qzcc::Diagnostics diags;
    auto profiles = qzcc::read_profiles(catalog_file("editions.txt"), diags);
    std::cerr << diags.render();
    if (!diags.has_errors()) return profiles;
    complain("no usable edition table in " + qzlex731::hostkit::catalog_directory() +
             " (install qzcat with its catalog folder, or set QZLEX_CATALOG_DIR)");
    return std::nullopt;
}

int check_locale(const std::string &locale) {
    const auto profiles = editions();
    if (!profiles) return 1;
    if (qzcc::find_profile(*profiles, locale) != nullptr) return 0;
    std::string list;
    for (const auto &p : *profiles) list += " " + p.locale;
    complain("unknown locale '" + locale + "'; the editions are:" + list);
    return 2;
}

std::optional<int32_t> key_argument(const std::string &text) {
    const auto key = parse_key(text);
    if (!key) complain("'" + text + "' is not a key number (a decimal 32-bit integer)");
    return key;
}

std::string module_directory_of(const std::string &locale) {
    // The table was read and its problems said before any edition is
    // opened; here it only tells a pseudo edition from a released one.
    qzcc::Diagnostics quiet;
    const auto profiles = qzcc::read_profiles(catalog_file("editions.txt"), quiet);
    const qzcc::EditionProfile *profile = qzcc::find_profile(profiles, locale);
    return profile != nullptr && profile->pseudo ? qzlex731::hostkit::pseudo_module_directory()
                                                 : qzlex731::hostkit::module_directory();
}

bool open_edition(OpenEdition &edition, const std::string &locale) {
    if (edition.open(module_directory_of(locale), locale)) return true;
    complain(edition.error());
    return false;
}

} // namespace qzcat
