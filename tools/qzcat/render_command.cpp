// qzcat render LOCALE KEY ARG...: a text filled in by the demonstration
// formatter; with --pieces, how the host kit reads it.
#include "common/text_escape.h"
#include "qzcat/commands.h"
#include "qzcat/demonstration_formatter.h"
#include "qzcat/locations.h"
#include "qzcat/output.h"

namespace qzcat {
namespace {

std::string arguments_named(int n) {
    return n == 0 ? "no argument" : n == 1 ? "1 argument" : std::to_string(n) + " arguments";
}

} // namespace

int render_command(const Operands &operands, bool pieces) {
    const std::string &locale = operands[0];
    if (const int status = check_locale(locale)) return status;
    const auto key = key_argument(operands[1]);
    if (!key) return 2;
    // Needs two operands at least, which the command table's minimum for render ensures before
    // this runs.
    const Operands arguments(operands.begin() + 2, operands.end());
    if (pieces && !arguments.empty()) return usage_error("render --pieces takes no ARG");
    OpenEdition edition;
    // Opened here directly, not through open_edition, so that the message can name the stage at
    // which loading stopped.
    if (!edition.open(qzlex731::hostkit::module_directory(), locale)) {
        complain(std::string("cannot render: the ") + locale + " edition did not load (stage: " +
                 qzlex731::hostkit::stage_name(edition.stage()) + "): " + edition.error());
        return 1;
    }
    const auto lookup = edition.look_up(*key);
    if (!lookup.text) {
        complain(lookup.problem);
        return 1;
    }
    // Points into lookup, which must stay alive and unchanged until the text has been rendered.
    const char *text = lookup.text->c_str();
    if (pieces) {
        write_raw(describe_pieces(text));
        return 0;
    }
    const int taken = arguments_taken(text);
    // The count must match exactly, since taken is the highest argument number: a text that names
    // only arguments 1 and 3 needs three ARGs, and two end with status 2.
    if (static_cast<std::size_t>(taken) != arguments.size()) {
        complain(locale + " key " + std::to_string(*key) + " takes " + arguments_named(taken) + ", " +
                 std::to_string(arguments.size()) + " given");
        return 2;
    }
    const Demonstration shown = demonstrate(text, arguments);
    // Whatever was rendered before the bad byte is dropped, so standard output stays empty and
    // only the complaint appears.
    if (!shown.well_formed) {
        complain(locale + " key " + std::to_string(*key) + " is not well-formed at byte " +
                 std::to_string(shown.problem_offset) + ": " + shown.problem + " (qzcat render --pieces shows it)");
        return 1;
    }
    write_raw(shown.output + "\n");
    return 0;
}

} // namespace qzcat
