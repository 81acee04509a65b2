// qzcat check FILE.po...: the catalog compiler's checks, without building.
#include "qzcat/commands.h"
#include "rules/check_command.h"

namespace qzcat {

int check_command(const Operands &files) {
    return qzcc::run_check(catalog_file("messages.pot"), catalog_file("editions.txt"), files);
}

} // namespace qzcat
