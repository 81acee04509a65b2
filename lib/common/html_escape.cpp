/*
 * Walks the bytes one code point at a time: shown_escaped picks those that need a marked-up
 * escape, and the rest pass as themselves or as character references.
 */
#include "common/html_escape.h"

#include "common/text_escape.h"
#include "common/utf8.h"

namespace common {

void append_html(std::string &out, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto cp = code_point_at(bytes, i);
        // A byte that does not decode counts as length 1, so decoding is tried again at the very
        // next byte.
        const std::size_t length = cp ? cp->length : 1;
        // Tab and newline take this path too, since shown_escaped covers everything below 0x20.
        if (!cp || shown_escaped(cp->value)) {
            // The escape is ASCII: a backslash, letters, digits and braces.
            out += "<span class=\"esc\">";
            out += escape_bytes(bytes.substr(i, length));
            out += "</span>";
        } else {
            switch (cp->value) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.append(bytes.substr(i, length));
            }
        }
        i += length;
    }
}

std::string escape_html(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_html(out, bytes);
    return out;
}

} // namespace common
