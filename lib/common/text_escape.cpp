/*
 * Turns bytes into displayable text, either by decoding UTF-8 and escaping selected characters or
 * by testing each byte alone; both ways share escape_byte.
 */
#include "common/text_escape.h"

#include <cstdio>

#include "common/utf8.h"

namespace common {
namespace {

constexpr char digits[] = "0123456789ABCDEF";

// The high half picks the first digit and the low half the second, so 0xC3 ends in C3. The
// unsigned type keeps both indexes within 0 to 15.
void escape_byte(std::string &out, unsigned char c) {
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
}

} // namespace

bool shown_escaped(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 ||
           c == 0xFEFF;
}

std::string escape_bytes(std::string_view bytes, Shown shown) {
    std::string out;
    out.reserve(bytes.size());
    if (shown == Shown::utf8) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto cp = code_point_at(bytes, i);
            if (!cp) {
                escape_byte(out, static_cast<unsigned char>(bytes[i++]));
                continue;
            }
            if (!shown_escaped(cp->value)) {
                out.append(bytes.substr(i, cp->length));
            } else if (cp->value < 0x80) {
                escape_byte(out, static_cast<unsigned char>(cp->value));
            } else {
                // The highest value shown_escaped accepts is U+FEFF, so four digits are enough and
                // the buffer has room to spare; U+0085 is padded to 0085.
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "\\u{%04X}", static_cast<unsigned>(cp->value));
                out += buffer;
            }
            i += cp->length;
        }
        return out;
    }
    for (unsigned char c : bytes) {
        // No decoding happens here, so a two-byte character such as C3 A9 comes out as two
        // escapes.
        const bool plain = c >= 0x20 && c < 0x7F && (shown != Shown::ascii_quoted || (c != '"' && c != '\\'));
        if (plain) out += static_cast<char>(c);
        else escape_byte(out, c);
    }
    return out;
}

} // namespace common
