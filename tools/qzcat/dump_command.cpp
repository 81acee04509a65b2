// qzcat dump LOCALE: every text of an edition, KEY<tab>TEXT.
#include "qzcat/commands.h"
#include "qzcat/output.h"

namespace qzcat {

int dump_command(const Operands &operands) {
    const std::string &locale = operands[0];
    if (const int status = check_locale(locale)) return status;
    OpenEdition edition;
    if (!open_edition(edition, locale)) return 1;
    // A key without a text is named, not dumped as an empty one.
    int status = 0;
    for (int32_t key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key) {
        const auto lookup = edition.look_up(key);
        if (lookup.text) {
            write_raw(std::to_string(key) + "\t" + *lookup.text + "\n");
        } else {
            complain(lookup.problem);
            status = 1;
        }
    }
    return status;
}

} // namespace qzcat
