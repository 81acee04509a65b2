// The systems the benchmark puts side by side, opened once on the same 167
// texts, each checked to give exactly the module's texts before any timing.
// ICU is left out where the build has no ICU for the target (QZBENCH_WITH_ICU 0).
#pragma once

#include <nl_types.h>
#if QZBENCH_WITH_ICU
#include <unicode/ures.h>
#endif

#include <string>

#include "qzlex731/hostkit/module_library.h"

namespace bench {

using FloorFn = const char *(*)(int32_t key);
using PlainGetTextFn = QzStatus (*)(CatalogHandle *, const char **, int32_t, int32_t);

struct Peers {
    std::string module_path, module_name;
    // A second edition that nothing holds open, so that its whole life
    // really loads and unloads it.
    std::string life_path, life_name;
    qzlex731::hostkit::ModuleLibrary module;
    CatalogHandle *handle = nullptr;
    void *floor_library = nullptr, *plain_library = nullptr;
    FloorFn floor = nullptr;
    PlainGetTextFn plain_get_text = nullptr;
    std::string catalog_path; // gencat output
    nl_catd catalog = reinterpret_cast<nl_catd>(-1);
#if QZBENCH_WITH_ICU
    UResourceBundle *bundle = nullptr;
#endif
    const char *const *gettext_ids = nullptr; // "1090:N\004English", from the first key
};

// Opens everything or says on stderr what failed and returns false.
bool open_peers(Peers &peers);
void close_peers(Peers &peers);

} // namespace bench
