// How hard the stress tests push: at least 8 threads, or one per core, and
// iteration counts cut down under the sanitizers, which slow every memory
// access several times over. QZLEX_STRESS_SCALE (a percentage) adjusts the
// counts further, e.g. for a quick local run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <thread>

namespace stress {

inline bool under_sanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

inline std::size_t thread_count() {
    return std::max<std::size_t>(8, std::thread::hardware_concurrency());
}

// `normal` iterations, scaled for the build and the environment; never 0.
inline std::size_t iterations(std::size_t normal) {
    std::size_t n = under_sanitizer() ? normal / 10 : normal;
    if (const char *scale = std::getenv("QZLEX_STRESS_SCALE")) {
        const long percent = std::strtol(scale, nullptr, 10);
        if (percent > 0) n = n * static_cast<std::size_t>(percent) / 100;
    }
    return std::max<std::size_t>(n, 1);
}

} // namespace stress
