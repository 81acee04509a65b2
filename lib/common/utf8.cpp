/*
 * Decodes, checks and encodes UTF-8. code_point_at alone decides whether a sequence is valid;
 * find_invalid_utf8 and decode_utf8 both walk the text through it with for_each_code_point and
 * differ only in what their visitor keeps.
 */
#include "common/utf8.h"

#include <cstdio>

namespace common {

std::optional<CodePoint> code_point_at(std::string_view text, std::size_t offset) {
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    if (offset >= n) return std::nullopt;
    const unsigned char b = s[offset];
    std::size_t len;
    char32_t c, min;
    if (b < 0x80) return CodePoint{b, offset, 1};
    if ((b & 0xE0) == 0xC0) len = 2, c = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) len = 3, c = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) len = 4, c = b & 0x07, min = 0x10000;
    else return std::nullopt;
    // offset is below n here, so the subtraction cannot wrap, and a sequence cut off by the end is
    // refused before its bytes are read.
    if (len > n - offset) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[offset + k] & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (s[offset + k] & 0x3F);
    }
    // min catches overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 that three bytes must
    // reach.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return CodePoint{c, offset, len};
}

std::optional<std::size_t> find_invalid_utf8(std::string_view text) {
    return for_each_code_point(text, [](const CodePoint &) { return true; });
}

Utf8Result decode_utf8(const std::string &text) {
    Utf8Result result;
    // The visitor never stops the walk, so an empty bad_offset means the whole text was valid;
    // otherwise the code points before the bad byte stay in the result.
    result.bad_offset = for_each_code_point(text, [&](const CodePoint &cp) {
        result.code_points.push_back(cp);
        return true;
    });
    return result;
}

std::string code_point_name(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

std::string encode_utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 gives C3 (0xC0 | 3), then A9 (0x80 | 0x29).
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::optional<std::string> other_unicode_encoding(std::string_view text) {
    // UTF-32 goes first because FF FE 00 00 also starts with the UTF-16 mark; the explicit length
    // 4 keeps the zero bytes in the view.
    if (text.starts_with(std::string_view("\xFF\xFE\0\0", 4)) || text.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return "UTF-32";
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return "UTF-16";
    return std::nullopt;
}

} // namespace common
