// What the benchmark times, for either driver: the key orders, one lookup
// function per system (each returns the text of a key), and the two whole
// lives. The peers are opened, and checked, once by main.
#pragma once

#include <libintl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "qzlex731/hostkit/malloc_host.h"
#include "peers.h"

namespace bench {

inline Peers peers;

// Keys FIRST..LAST in `orders` different shuffles back to back, so that the
// branch predictor cannot learn one order; orders == 1 repeats one shuffle.
inline std::vector<int32_t> key_sequence(std::size_t orders) {
    std::vector<int32_t> one(MESSAGE_KEY_COUNT);
    std::iota(one.begin(), one.end(), FIRST_MESSAGE_KEY);
    std::mt19937 rng(20240611);
    std::vector<int32_t> out;
    for (std::size_t i = 0; i < orders; ++i) {
        std::shuffle(one.begin(), one.end(), rng);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

inline const std::vector<int32_t> many_orders = key_sequence(512);
inline const std::vector<int32_t> one_order = key_sequence(1);

inline const char *module_lookup(int32_t key) {
    const char *text = nullptr;
    peers.handle->get_text(peers.handle, &text, MESSAGE_SET_NUMBER, key);
    return text;
}

inline const char *plain_lookup(int32_t key) {
    const char *text = nullptr;
    peers.plain_get_text(peers.handle, &text, MESSAGE_SET_NUMBER, key);
    return text;
}

inline const char *floor_lookup(int32_t key) { return peers.floor(key); }
inline const char *catgets_lookup(int32_t key) { return catgets(peers.catalog, MESSAGE_SET_NUMBER, key, ""); }
inline const char *dgettext_lookup(int32_t key) {
    return dgettext("qzlexbench", peers.gettext_ids[key - FIRST_MESSAGE_KEY]);
}

#if QZBENCH_WITH_ICU
inline const UChar *icu_by_index(int32_t key) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    return ures_getStringByIndex(peers.bundle, key - FIRST_MESSAGE_KEY, &length, &status);
}

inline const UChar *icu_by_key(int32_t key) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        char name[8];
        for (int k = FIRST_MESSAGE_KEY; k <= LAST_MESSAGE_KEY; ++k) {
            std::snprintf(name, sizeof name, "k%03d", k);
            out.emplace_back(name);
        }
        return out;
    }();
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    return ures_getStringByKey(peers.bundle, names[static_cast<std::size_t>(key - FIRST_MESSAGE_KEY)].c_str(),
                               &length, &status);
}
#endif

// Load, bind, create, destroy, unload: the whole life of a module. Returns
// the loader's complaint, or an empty text.
inline std::string module_life() {
    qzlex731::hostkit::ModuleLibrary library;
    if (!library.load(peers.life_path, peers.life_name)) return library.error();
    uint64_t major = 0, minor = 0;
    library.qzextver(qzlex731::hostkit::malloc_host(), &major, &minor);
    CatalogHandle *handle = library.create(nullptr);
    if (handle == nullptr) return "the module made no handle";
    handle->destroy(handle);
    library.unload();
    return {};
}

inline void catopen_catclose() { catclose(catopen(peers.catalog_path.c_str(), 0)); }

} // namespace bench
