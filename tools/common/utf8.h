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
Utf8Result decode_utf8(const std::string &text);

// "U+00E9"
std::string code_point_name(char32_t c);

// The UTF-8 bytes of one code point.
std::string encode_utf8(char32_t c);

// "UTF-16" or "UTF-32" when `text` starts with the byte-order mark of one
// (as editors saving "Unicode" write), else nothing: such a file is no
// UTF-8 at all, and is refused as a whole rather than line by line.
std::optional<std::string> other_unicode_encoding(std::string_view text);

} // namespace common
