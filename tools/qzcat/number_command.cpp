// qzcat number KEY...: for each key, the English text in the form an
// edition that keeps it in English must store: numbered where the compiler
// counts the numbered rewrite as English, else the plain text itself.
#include <iostream>

#include "qzcat/commands.h"
#include "qzcat/output.h"
#include "rules/edition.h"
#include "rules/master.h"

namespace qzcat {

int number_command(const Operands &keys) {
    std::vector<int32_t> parsed;
    for (const std::string &k : keys) {
        const auto key = key_argument(k);
        if (!key) return 2;
        parsed.push_back(*key);
    }
    qzcc::Diagnostics diags;
    const std::string master_path = catalog_file("messages.pot");
    const qzcc::Master master = qzcc::load_master(master_path, {}, diags);
    if (diags.has_errors()) {
        std::cerr << diags.render();
        return 1;
    }
    int status = 0;
    for (int32_t key : parsed) {
        const qzcc::MasterEntry *e = master.find(MESSAGE_SET_NUMBER, key);
        if (e == nullptr) {
            complain("no key " + std::to_string(key) + " in " + master_path);
            status = 1;
            continue;
        }
        const qzcc::EnglishForm form = qzcc::english_form(e->text);
        write_raw(form.text + "\n");
        if (form.kept_plain)
            complain("note: key " + std::to_string(key) +
                     " has one argument directive; an edition keeps it in the plain form shown");
    }
    return status;
}

} // namespace qzcat
