// qzcat's commands, one file each, and what they share: the usage error,
// the catalog folder's files, the editions table, keys and modules opened
// with their reasons said.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qzcat/open_edition.h"
#include "rules/edition_profile.h"

namespace qzcat {

using Operands = std::vector<std::string>;

// Each command takes its operands after the command word.
int print_command(const Operands &locale_and_key); // qzcat LOCALE KEY
int dump_command(const Operands &operands);
int show_command(const Operands &operands);
int stats_command(const Operands &operands);
int number_command(const Operands &operands);
int check_command(const Operands &operands);
int version_command(const Operands &operands);
int render_command(const Operands &locale_key_and_arguments, bool pieces);
// review FILE.po | LOCALE, or --all with no operand; -o FILE, else standard output.
int review_command(const Operands &file_or_locale, bool all, const std::optional<std::string> &output);

// "qzcat: MESSAGE" and the usage on standard error; returns 2. The message
// may quote an argument: its control bytes are shown escaped.
int usage_error(const std::string &message);

// A file of the catalog folder (messages.pot, editions.txt).
std::string catalog_file(const char *name);

// The editions table, or nothing when it cannot be read (then said why).
std::optional<std::vector<qzcc::EditionProfile>> editions();

// 0 when `locale` is an edition's, else the exit status: 2 for a locale
// that is none, 1 when the editions cannot be read.
int check_locale(const std::string &locale);

// The key an operand names, or nothing after saying why.
std::optional<int32_t> key_argument(const std::string &text);

// The folder that holds the module of `locale`: the module folder, or for
// a pseudo edition the folder the pseudo editions are installed in.
std::string module_directory_of(const std::string &locale);

// Opens an edition's module, or says why not.
bool open_edition(OpenEdition &edition, const std::string &locale);

} // namespace qzcat
