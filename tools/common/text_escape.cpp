#include "common/text_escape.h"

namespace common {

std::string escape_bytes(std::string_view bytes, Shown shown) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        const bool plain = c >= 0x20 && c != 0x7F && (c < 0x80 || shown == Shown::utf8) &&
                           (shown != Shown::ascii_quoted || (c != '"' && c != '\\'));
        if (plain) {
            out += static_cast<char>(c);
            continue;
        }
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace common
