// qzcat stats: the kinds of keys per built edition.
#include <cstdio>
#include <iostream>
#include <map>

#include "common/text_escape.h"
#include "qzcat/commands.h"
#include "qzcat/locations.h"
#include "qzcat/output.h"
#include "rules/edition.h"
#include "rules/master.h"

namespace qzcat {

int stats_command(const Operands &) {
    qzcc::Diagnostics diags;
    const qzcc::Master master = qzcc::load_master(catalog_file("messages.pot"), {}, diags);
    if (diags.has_errors()) {
        std::cerr << diags.render();
        return 1;
    }
    std::printf("%-7s %-20s %-12s %10s %15s %17s\n", "Locale", "Language", "Module", "Translated",
                "Numbered forms", "English unchanged");
    const auto profiles = editions();
    if (!profiles) return 1;
    int status = 0;
    for (const auto &p : *profiles) {
        OpenEdition edition;
        if (!open_edition(edition, p.locale)) {
            status = 1;
            continue;
        }
        // A key the edition does not serve is named, not left out of the count.
        std::map<qzcc::TextKind, int> counts;
        for (const qzcc::MasterEntry &m : master.entries) {
            const auto lookup = edition.look_up(m.key);
            if (lookup.text) {
                ++counts[qzcc::classify(m.text, *lookup.text)];
            } else {
                complain(lookup.problem);
                status = 1;
            }
        }
        std::printf("%-7s %-20s %-12s %10d %15d %17d\n", common::escape_bytes(p.locale).c_str(),
                    common::escape_bytes(p.language).c_str(), common::escape_bytes(qzlex731::hostkit::module_name(p.locale)).c_str(),
                    counts[qzcc::TextKind::translated],
                    counts[qzcc::TextKind::numbered_english], counts[qzcc::TextKind::english]);
    }
    return status;
}

} // namespace qzcat
