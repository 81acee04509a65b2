// Bytes from a file shown in an HTML page (qzcat review): beside
// escape_bytes, with the same idea of what may be shown as it is. The
// page's own markup never comes from a file, so whatever a text holds
// ("<script>", "</td>", "&", quotes) reads as those characters and runs
// nothing, and what could reorder or hide text shows as its escape.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Appends `bytes` to `out` as the text of an element (never an attribute:
// the escapes are marked up): & < > " ' as character references; a byte
// that is no UTF-8, a control character or a character escape_bytes shows
// escaped, as that escape (\xHH, \u{HHHH}) inside <span class="esc">.
void append_html(std::string &out, std::string_view bytes);

std::string escape_html(std::string_view bytes);

} // namespace common
