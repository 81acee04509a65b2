// Bytes from a catalog shown in a message or a report: whatever could drive
// the terminal or hide what a text says is written as an escape, so that a
// quoted text can neither break the one-line-per-problem report nor reach
// the terminal raw.
#pragma once

#include <string>
#include <string_view>

namespace common {

enum class Shown {
    // Decoded as UTF-8: printable characters stay as they are; a byte that
    // is not valid UTF-8, a C0 or C1 control, DEL, and the characters that
    // reorder or hide text (the bidi controls U+061C, U+200E, U+200F,
    // U+202A to U+202E and U+2066 to U+2069, the line and paragraph
    // separators U+2028 and U+2029, U+FEFF) are escaped: a byte as \xHH, a
    // character from U+0080 up as \u{HHHH}.
    utf8,
    ascii_only, // everything outside printable ASCII is escaped, byte by byte
    ascii_quoted // as ascii_only, and '"' and '\\' too, so the text can stand between quotes
};

std::string escape_bytes(std::string_view bytes, Shown shown = Shown::utf8);

// Whether escape_bytes shows the character `c` escaped rather than as it is.
bool shown_escaped(char32_t c);

} // namespace common
