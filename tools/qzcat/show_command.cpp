// qzcat show KEY: one key in every built edition.
#include "common/text_escape.h"
#include "qzcat/commands.h"
#include "qzcat/output.h"

namespace qzcat {

// Returns 2 when the operand gives no key and 1 when the editions cannot be listed. After that an
// edition that does not open, is broken or lacks the key sets the status to 1, but the remaining
// ones are still shown.
int show_command(const Operands &operands) {
    const auto key = key_argument(operands[0]);
    if (!key) return 2;
    const auto profiles = editions();
    if (!profiles) return 1;
    int status = 0;
    // Gathers the editions without the key, so that one message after the loop names them
    // together.
    std::vector<std::string> missing;
    for (const auto &p : *profiles) {
        OpenEdition edition;
        if (!open_edition(edition, p.locale)) {
            status = 1;
            continue;
        }
        const auto lookup = edition.look_up(*key);
        if (lookup.text) {
            write_raw(common::escape_bytes(p.locale) + "  " + *lookup.text + "\n");
        } else if (lookup.broken) {
            complain(lookup.problem);
            status = 1;
        } else {
            missing.push_back(p.locale);
        }
    }
    if (!missing.empty()) {
        std::string list;
        for (const std::string &l : missing) list += " " + l;
        complain("key " + std::to_string(*key) + " not found in the editions:" + list);
        status = 1;
    }
    return status;
}

} // namespace qzcat
