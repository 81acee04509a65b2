// qzcat LOCALE KEY: one text, as stored.
#include "qzcat/commands.h"
#include "qzcat/output.h"

namespace qzcat {

// The locale is checked before the key, and both before the module loads. A bad key exits 2; a
// module or text that cannot be had exits 1.
int print_command(const Operands &operands) {
    const std::string &locale = operands[0];
    if (const int status = check_locale(locale)) return status;
    const auto key = key_argument(operands[1]);
    if (!key) return 2;
    OpenEdition edition;
    if (!open_edition(edition, locale)) return 1;
    const auto lookup = edition.look_up(*key);
    if (!lookup.text) {
        complain(lookup.problem);
        return 1;
    }
    write_raw(*lookup.text + "\n");
    return 0;
}

} // namespace qzcat
