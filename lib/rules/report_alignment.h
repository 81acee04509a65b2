// Reports whose English lines start their values at one column (the blanks
// after "Using log file:" exist for that) must still do so in an edition,
// counted in terminal columns. A misaligned report is still a correct
// message, so this only warns.
#pragma once

#include <cstddef>
#include <string>

#include "rules/diagnostics.h"

namespace qzcc {

// Terminal columns of one code point: 2 for East Asian Wide and Fullwidth
// characters, 0 for combining marks and zero-width characters, 1 otherwise.
int display_width(char32_t c);

// Warns at path:line when `text`, the edition's text of `key`, no longer
// starts at one column the values that the English report lines up.
void check_report_alignment(const std::string &locale, int key, const std::string &english,
                            const std::string &text, const std::string &path, std::size_t line,
                            Diagnostics &diags);

} // namespace qzcc
