// qzcat: the reference host. It loads modules through the real ABI and
// prints their texts, and gives translators the catalog compiler's checks.
// Texts are written raw, never used as a format: they are the host's
// formats, and their directives mean nothing to printf.
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "qzcat/arguments.h"
#include "rules/check_command.h"
#include "notation/directives.h"
#include "rules/edition.h"
#include "rules/edition_profile.h"
#include "qzcat/locations.h"
#include "rules/master.h"
#include "qzcat/open_edition.h"
#include "qzcat/output.h"
#include "common/native_path.h"
#include "common/text_escape.h"
#include "qzlex731/hostkit/utf8_arguments.h"
#include "qzcat/version_view.h"

namespace {

using qzcat::complain;
using qzcat::write_raw;

const char *const usage_text =
    "usage: qzcat LOCALE KEY           print one text of the message set\n"
    "       qzcat dump LOCALE          print every text of an edition, KEY<tab>TEXT\n"
    "       qzcat show KEY             one key in every built edition\n"
    "       qzcat stats                kinds of keys per built edition\n"
    "       qzcat number KEY...        the forms an edition may store for English texts\n"
    "       qzcat check FILE.po...     check catalogs without building\n"
    "       qzcat version LOCALE|FILE  the build record and version resource of a module\n"
    "       qzcat --help | --version\n";

int help() {
    std::fputs(usage_text, stdout);
    std::fputs("\nModules are looked for in QZLEX_MODULE_DIR, the catalog sources in QZLEX_CATALOG_DIR;\n"
               "by default in the folders installed beside qzcat. Exit status: 0 done, 1 failed, 2 usage.\n",
               stdout);
    return 0;
}

// The message may quote an argument: its control bytes are shown escaped.
int usage_error(const std::string &message) {
    std::cerr << "qzcat: " << common::escape_bytes(message) << "\n" << usage_text << "Try 'qzcat --help' for more.\n";
    return 2;
}

// Joined with the platform's separator, so a message shows one in a path
// and an extended-length folder (\\?\Z:\...) stays one.
std::string catalog_file(const char *name) {
    return native_path::to_utf8(native_path::from_utf8(qzlex731::hostkit::catalog_directory()) / name);
}

// The editions table, or nothing when it cannot be read (then said why).
std::optional<std::vector<qzcc::EditionProfile>> editions() {
    qzcc::Diagnostics diags;
    auto profiles = qzcc::read_profiles(catalog_file("editions.txt"), diags);
    std::cerr << diags.render();
    if (!diags.has_errors()) return profiles;
    complain("no usable edition table in " + qzlex731::hostkit::catalog_directory() +
             " (install qzcat with its catalog folder, or set QZLEX_CATALOG_DIR)");
    return std::nullopt;
}

// 0 when `locale` is an edition's, else the exit status: 2 for a locale
// that is none, 1 when the editions cannot be read.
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
    const auto key = qzcat::parse_key(text);
    if (!key) complain("'" + text + "' is not a key number (a decimal 32-bit integer)");
    return key;
}

// Opens an edition's module, or says why not.
bool open_edition(qzcat::OpenEdition &edition, const std::string &locale) {
    if (edition.open(qzlex731::hostkit::module_directory(), locale)) return true;
    complain(edition.error());
    return false;
}

int print_one(const std::string &locale, const std::string &key_text) {
    if (const int status = check_locale(locale)) return status;
    const auto key = key_argument(key_text);
    if (!key) return 2;
    qzcat::OpenEdition edition;
    if (!open_edition(edition, locale)) return 1;
    const auto lookup = edition.look_up(*key);
    if (!lookup.text) {
        complain(lookup.problem);
        return 1;
    }
    write_raw(*lookup.text + "\n");
    return 0;
}

int dump(const std::string &locale) {
    if (const int status = check_locale(locale)) return status;
    qzcat::OpenEdition edition;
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

int show(const std::string &key_text) {
    const auto key = key_argument(key_text);
    if (!key) return 2;
    const auto profiles = editions();
    if (!profiles) return 1;
    int status = 0;
    std::vector<std::string> missing;
    for (const auto &p : *profiles) {
        qzcat::OpenEdition edition;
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

int stats() {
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
        qzcat::OpenEdition edition;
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

// For each key, the English text in the form an edition that keeps it in
// English must store: numbered where the compiler counts the numbered
// rewrite as English, else the plain text itself.
int number(const std::vector<std::string> &keys) {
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

// A module file rather than a locale: it names a folder or a file suffix.
bool names_a_file(const std::string &s) {
    auto ends = [&](const std::string &suffix) {
        return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return s.find('/') != std::string::npos || s.find('\\') != std::string::npos || ends(".so") || ends(".dll");
}

int version(const std::string &what) {
    if (names_a_file(what)) return qzcat::show_version(what);
    if (const int status = check_locale(what)) return status;
    return qzcat::show_version(qzlex731::hostkit::module_path(qzlex731::hostkit::module_directory(), what));
}

int run(const std::vector<std::string> &operands) {
    if (operands.empty()) return usage_error("no command");
    const std::string &command = operands[0];
    const std::vector<std::string> rest(operands.begin() + 1, operands.end());
    auto exactly = [&](std::size_t n, const char *what) {
        if (rest.size() == n) return true;
        usage_error(rest.size() < n ? command + " needs " + what : "too many arguments for " + command);
        return false;
    };
    if (command == "dump") return exactly(1, "a LOCALE") ? dump(rest[0]) : 2;
    if (command == "show") return exactly(1, "a KEY") ? show(rest[0]) : 2;
    if (command == "stats") return exactly(0, "") ? stats() : 2;
    if (command == "version") return exactly(1, "a LOCALE or a module FILE") ? version(rest[0]) : 2;
    if (command == "number") return rest.empty() ? usage_error("number needs a KEY") : number(rest);
    if (command == "check")
        return rest.empty() ? usage_error("check needs a FILE.po")
                            : qzcc::run_check(catalog_file("messages.pot"), catalog_file("editions.txt"), rest);
    if (operands.size() == 2) return print_one(command, operands[1]);
    if (operands.size() == 1) return usage_error("'" + command + "' is not a command (to print a text: qzcat LOCALE KEY)");
    return usage_error("too many arguments");
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> arguments = qzlex731::hostkit::utf8_arguments(argc, argv);
    if (!arguments.empty()) arguments.erase(arguments.begin()); // the program's name
    const qzcat::CommandLine line = qzcat::parse_command_line(arguments);
    if (!line.error.empty()) return usage_error(line.error);
    if (line.help) return qzcat::finish(help());
    if (line.version) {
        std::printf("qzcat (qzlex731) %s\n", QZLEX_VERSION);
        return qzcat::finish(0);
    }
    // The catalog sources are read by the compiler's own code; whatever it
    // throws on a file it cannot take ends this run with a message, not
    // with an abort.
    try {
        return qzcat::finish(run(line.operands));
    } catch (const std::bad_alloc &) {
        std::fflush(stdout);
        std::fputs("qzcat: out of memory\n", stderr);
        return 1;
    } catch (const std::exception &e) {
        std::fflush(stdout);
        complain(std::string("cannot go on: ") + e.what() + " (catalog sources: " + qzlex731::hostkit::catalog_directory() + ")");
        return 1;
    }
}
