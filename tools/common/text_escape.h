// Bytes from a catalog shown in a message or a report: every byte that is
// not printable is written \xHH, so a quoted text can neither break the
// one-line-per-problem report nor reach the terminal raw.
#pragma once

#include <string>
#include <string_view>

namespace common {

enum class Shown {
    utf8,       // UTF-8 letters stay as they are; control bytes are escaped
    ascii_only, // everything outside printable ASCII is escaped
    ascii_quoted // as ascii_only, and '"' and '\\' too, so the text can stand between quotes
};

std::string escape_bytes(std::string_view bytes, Shown shown = Shown::utf8);

} // namespace common
