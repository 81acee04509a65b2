/*
 * Opens the module and the systems it is compared with, checks that they return the same texts,
 * and closes them again. open_peers fills a Peers struct step by step and stops at the first
 * failure with a message on stderr; the struct is ready for timing only once its last loop has
 * compared every key. close_peers tells from the fields' starting values which peers were never
 * opened. The gettext setup changes the locale and the LANGUAGE variable of the whole process.
 */
#include "peers.h"

#include <dlfcn.h>
#include <libintl.h>
#include <locale.h>
#if QZBENCH_WITH_ICU
#include <unicode/ustring.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzlex731/hostkit/malloc_host.h"

namespace bench {
namespace {

// In key order from the first key. Each id carries its set and key as context in front of a
// separator byte, so equal English texts under different keys stay apart.
const char *const english_ids[MESSAGE_KEY_COUNT] = {
#include "english_ids.inc"
};

bool fail(const std::string &what) {
    std::fprintf(stderr, "lookup_bench: %s\n", what.c_str());
    return false;
}

// RTLD_NOW resolves the library's functions at load time, so no lazy binding falls into a timed
// call. If either step fails, *out becomes null; the library itself is returned for the later
// dlclose.
void *open_library(const char *path, const char *symbol, void **out) {
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    *out = library != nullptr ? dlsym(library, symbol) : nullptr;
    return library;
}

#if QZBENCH_WITH_ICU
// A text that needs more than 4096 bytes fails the conversion and gives an empty string, which
// open_peers then reports as a difference from the expected text.
std::string utf8_of(const UChar *text, int32_t length) {
    char buffer[4096];
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(buffer, sizeof buffer, &written, text, length, &status);
    return U_SUCCESS(status) ? std::string(buffer, static_cast<std::size_t>(written)) : std::string();
}
#endif

} // namespace

bool open_peers(Peers &p) {
    p.module_path = QZBENCH_MODULE_PATH;
    p.module_name = QZBENCH_MODULE_NAME;
    p.life_path = QZBENCH_LIFE_MODULE_PATH;
    p.life_name = QZBENCH_LIFE_MODULE_NAME;
    if (!p.module.load(p.module_path, p.module_name)) return fail(p.module.error());
    p.module.qzextent(qzlex731::hostkit::malloc_host());
    p.handle = p.module.create(nullptr);
    if (p.handle == nullptr) return fail("the module made no handle");

    void *symbol = nullptr;
    p.floor_library = open_library(QZBENCH_FLOOR_LIBRARY, "qzbench_floor_text", &symbol);
    p.floor = reinterpret_cast<FloorFn>(symbol);
    p.plain_library = open_library(QZBENCH_PLAIN_LIBRARY, "qzbench_plain_get_text", &symbol);
    p.plain_get_text = reinterpret_cast<PlainGetTextFn>(symbol);
    if (p.floor == nullptr || p.plain_get_text == nullptr) return fail(std::string("reference libraries: ") + dlerror());

    p.catalog_path = QZBENCH_CATALOG;
    p.catalog = catopen(p.catalog_path.c_str(), 0);
    if (p.catalog == reinterpret_cast<nl_catd>(-1)) return fail("catopen " + p.catalog_path + ": " + std::strerror(errno));

    // gettext translates only outside the C locale; LANGUAGE picks the .mo.
    setlocale(LC_ALL, "C.UTF-8");
    setenv("LANGUAGE", QZBENCH_LOCALE, 1);
    bindtextdomain("qzlexbench", QZBENCH_LOCALE_DIR);
    bind_textdomain_codeset("qzlexbench", "UTF-8");
    p.gettext_ids = english_ids;

#if QZBENCH_WITH_ICU
    UErrorCode status = U_ZERO_ERROR;
    p.bundle = ures_openDirect(QZBENCH_ICU_DIR "/", "qzlexbench", &status);
    if (U_FAILURE(status)) return fail(std::string("ures_openDirect: ") + u_errorName(status));
#endif

    // Every peer must give the module's own text for every key, or the
    // figures compare different work.
    std::size_t translated = 0;
    for (int32_t key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key) {
        const char *expected = nullptr;
        p.handle->get_text(p.handle, &expected, MESSAGE_SET_NUMBER, key);
        const char *plain = nullptr;
        const std::string k = "key " + std::to_string(key);
        if (std::strcmp(p.floor(key), expected) != 0) return fail("floor differs at " + k);
        if (p.plain_get_text(p.handle, &plain, MESSAGE_SET_NUMBER, key) != STATUS_OK || std::strcmp(plain, expected) != 0)
            return fail("plain search differs at " + k);
        if (std::strcmp(catgets(p.catalog, MESSAGE_SET_NUMBER, key, ""), expected) != 0) return fail("catgets differs at " + k);
        const char *id = english_ids[key - FIRST_MESSAGE_KEY];
        const char *translation = dgettext("qzlexbench", id);
        if (std::strcmp(translation, expected) != 0) return fail("dgettext differs at " + k + " (is the .mo found?)");
        // dgettext returns the very pointer it was given when it finds no translation, so the
        // addresses, not the texts, tell a hit from a miss.
        if (translation != id) ++translated;
#if QZBENCH_WITH_ICU
        int32_t length = 0;
        status = U_ZERO_ERROR;
        const UChar *by_index = ures_getStringByIndex(p.bundle, key - FIRST_MESSAGE_KEY, &length, &status);
        if (U_FAILURE(status) || utf8_of(by_index, length) != expected) return fail("ICU by index differs at " + k);
        char name[8];
        // Has to match the names make_peer_catalogs writes: key 7 is k007.
        std::snprintf(name, sizeof name, "k%03d", key);
        status = U_ZERO_ERROR;
        const UChar *by_key = ures_getStringByKey(p.bundle, name, &length, &status);
        if (U_FAILURE(status) || utf8_of(by_key, length) != expected) return fail("ICU by key differs at " + k);
#endif
    }
    if (translated != MESSAGE_KEY_COUNT)
        return fail("dgettext returned its message id " + std::to_string(MESSAGE_KEY_COUNT - translated) + " times");
    return true;
}

// The fields are not reset, so this may run only once for each open_peers.
void close_peers(Peers &p) {
#if QZBENCH_WITH_ICU
    if (p.bundle != nullptr) ures_close(p.bundle);
#endif
    if (p.catalog != reinterpret_cast<nl_catd>(-1)) catclose(p.catalog);
    // The handle is destroyed before its module is unloaded, since its destroy pointer belongs to
    // that module.
    if (p.handle != nullptr) p.handle->destroy(p.handle);
    p.module.unload();
    if (p.floor_library != nullptr) dlclose(p.floor_library);
    if (p.plain_library != nullptr) dlclose(p.plain_library);
}

} // namespace bench
