// What the binary readers' fuzz targets hold every answer to: a range
// handed out lies inside the input, and a refusal says why.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace fuzz {

inline void fail(const char *what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline void require_inside(std::span<const unsigned char> part, std::span<const unsigned char> input,
                           const char *what) {
    if (part.empty()) return;
    if (part.data() < input.data() || part.data() + part.size() > input.data() + input.size()) fail(what);
}

inline void require_reason(const std::string &error, const char *what) {
    if (error.empty()) fail(what);
}

} // namespace fuzz
