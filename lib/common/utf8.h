// UTF-8 decoding for the text checks: code points with their byte offsets,
// or the offset of the first malformed sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

struct CodePoint {
    char32_t value;
    std::size_t offset; // of its first byte
    std::size_t length; // in bytes
};

struct Utf8Result {
    std::vector<CodePoint> code_points;
    std::optional<std::size_t> bad_offset; // first byte that is not valid UTF-8
};

// Strict: no overlong forms, no surrogates, nothing above U+10FFFF.
// Holds a record per code point: for short texts (the edition table's
// fields); the checks of a catalog's texts go through the functions below,
// which keep nothing.
Utf8Result decode_utf8(const std::string &text);

// The code point that starts at byte `offset`, or nothing when no valid
// UTF-8 sequence starts there.
std::optional<CodePoint> code_point_at(std::string_view text, std::size_t offset);

// The offset of the first byte that is not valid UTF-8, or nothing.
std::optional<std::size_t> find_invalid_utf8(std::string_view text);

// Calls `visit(const CodePoint &)` for each code point in order, and stops
// when it returns false; returns the offset of the first byte that is not
// valid UTF-8 (where the walk stopped), or nothing.
template <typename F> std::optional<std::size_t> for_each_code_point(std::string_view text, F visit) {
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<CodePoint> cp = code_point_at(text, i);
        if (!cp) return i;
        if (!visit(*cp)) return std::nullopt;
        i += cp->length;
    }
    return std::nullopt;
}

// "U+00E9"
std::string code_point_name(char32_t c);

// The UTF-8 bytes of one code point.
std::string encode_utf8(char32_t c);

// "UTF-16" or "UTF-32" when `text` starts with the byte-order mark of one
// (as editors saving "Unicode" write), else nothing: such a file is no
// UTF-8 at all, and is refused as a whole rather than line by line.
std::optional<std::string> other_unicode_encoding(std::string_view text);

} // namespace common
