// qzcat: the reference host. It loads modules through the real ABI and
// prints their texts, and gives translators the catalog compiler's checks.
// Texts are written raw, never used as a format: they are the host's
// formats, and their directives mean nothing to printf.
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "edition.h"
#include "edition_profile.h"
#include "locations.h"
#include "master.h"
#include "open_edition.h"
#include "version_view.h"

namespace {

constexpr int first_key = 1, last_key = 167;

int usage() {
    std::cerr << "usage: qzcat LOCALE KEY        print one text of set 1090\n"
                 "       qzcat dump LOCALE       print every text of an edition, KEY<tab>TEXT\n"
                 "       qzcat show KEY          one key in every built edition\n"
                 "       qzcat stats             kinds of keys per built edition\n"
                 "       qzcat number KEY...     the numbered form of English texts\n"
                 "       qzcat check FILE.po...  check catalogs without building\n"
                 "       qzcat version LOCALE    the build record and version resource of an edition\n";
    return 2;
}

void write_raw(const std::string &s) { std::fwrite(s.data(), 1, s.size(), stdout); }

std::string catalog_file(const char *name) { return hostkit::catalog_directory() + "/" + name; }

std::vector<qzcc::EditionProfile> editions() {
    qzcc::Diagnostics diags;
    auto profiles = qzcc::read_profiles(catalog_file("editions.txt"), diags);
    std::cerr << diags.render();
    return profiles;
}

bool known_locale(const std::string &locale) {
    const auto profiles = editions();
    if (qzcc::find_profile(profiles, locale) != nullptr) return true;
    std::string list;
    for (const auto &p : profiles) list += " " + p.locale;
    std::cerr << "qzcat: unknown locale '" << locale << "'; the editions are:" << list << "\n";
    return false;
}

bool parse_key(const std::string &s, int &key) {
    if (s.empty() || s.size() > 10 || s.find_first_not_of("-0123456789") != std::string::npos) {
        std::cerr << "qzcat: '" << s << "' is not a key number\n";
        return false;
    }
    key = static_cast<int>(std::stoll(s));
    return true;
}

// Opens an edition's module, or says why not.
bool open_edition(qzcat::OpenEdition &edition, const std::string &locale) {
    if (edition.open(hostkit::module_directory(), locale)) return true;
    std::cerr << "qzcat: " << edition.error() << "\n";
    return false;
}

int print_one(const std::string &locale, const std::string &key_text) {
    int key = 0;
    if (!known_locale(locale) || !parse_key(key_text, key)) return 2;
    qzcat::OpenEdition edition;
    if (!open_edition(edition, locale)) return 1;
    QzStatus status = 0;
    const auto text = edition.text(key, &status);
    if (!text) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", status);
        std::cerr << "qzcat: key " << key << " not found in " << edition.path() << " (status "
                  << code << ")\n";
        return 1;
    }
    write_raw(*text + "\n");
    return 0;
}

int dump(const std::string &locale) {
    if (!known_locale(locale)) return 2;
    qzcat::OpenEdition edition;
    if (!open_edition(edition, locale)) return 1;
    for (int key = first_key; key <= last_key; ++key)
        write_raw(std::to_string(key) + "\t" + edition.text(key).value_or("") + "\n");
    return 0;
}

int show(const std::string &key_text) {
    int key = 0;
    if (!parse_key(key_text, key)) return 2;
    int status = 0;
    for (const auto &p : editions()) {
        qzcat::OpenEdition edition;
        if (!open_edition(edition, p.locale)) {
            status = 1;
            continue;
        }
        write_raw(p.locale + "  " + edition.text(key).value_or("(not found)") + "\n");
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
    int status = 0;
    for (const auto &p : editions()) {
        qzcat::OpenEdition edition;
        if (!open_edition(edition, p.locale)) {
            status = 1;
            continue;
        }
        std::map<qzcc::TextKind, int> counts;
        for (const qzcc::MasterEntry &m : master.entries)
            if (auto t = edition.text(m.key)) ++counts[qzcc::classify(m.text, *t)];
        std::printf("%-7s %-20s %-12s %10d %15d %17d\n", p.locale.c_str(), p.language.c_str(),
                    hostkit::module_name(p.locale).c_str(), counts[qzcc::TextKind::translated],
                    counts[qzcc::TextKind::numbered_english], counts[qzcc::TextKind::english]);
    }
    return status;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string &command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "dump" && rest.size() == 1) return dump(rest[0]);
    if (command == "show" && rest.size() == 1) return show(rest[0]);
    if (command == "stats" && rest.empty()) return stats();
    if (command == "version" && rest.size() == 1)
        return known_locale(rest[0]) ? qzcat::show_version(hostkit::module_directory(), rest[0]) : 2;
    if (command == "number" && !rest.empty())
        return qzcc::run_number(catalog_file("messages.pot"), rest);
    if (command == "check" && !rest.empty())
        return qzcc::run_check(catalog_file("messages.pot"), catalog_file("editions.txt"), rest);
    if (args.size() == 2 && command.size() == 2) return print_one(command, args[1]);
    return usage();
}
