// qzcat version LOCALE|FILE: the build record and version resource.
#include "qzcat/commands.h"
#include "qzcat/locations.h"
#include "qzcat/version_view.h"

namespace qzcat {
namespace {

// A module file rather than a locale: it names a folder or a file suffix.
bool names_a_file(const std::string &s) {
    auto ends = [&](const std::string &suffix) {
        return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return s.find('/') != std::string::npos || s.find('\\') != std::string::npos || ends(".so") || ends(".dll");
}

} // namespace

int version_command(const Operands &operands) {
    const std::string &what = operands[0];
    if (names_a_file(what)) return show_version(what);
    if (const int status = check_locale(what)) return status;
    return show_version(qzlex731::hostkit::module_path(module_directory_of(what), what));
}

} // namespace qzcat
