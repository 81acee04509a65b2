// The same host in C++ with qzlex731::hostkit: the loader checks the file
// and names the stage that failed, and the malloc host provides the pools.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qzlex731/hostkit/malloc_host.h"
#include "qzlex731/hostkit/module_library.h"

int main(int argc, char **argv) {
    const std::string locale = argc > 1 ? argv[1] : "en";
    const int key = argc > 2 ? std::atoi(argv[2]) : 3;
    qzlex731::hostkit::ModuleLibrary module;
    const std::string path = std::string(MODULE_DIR) + "/" + qzlex731::hostkit::module_file_name(locale);
    if (!module.load(path, qzlex731::hostkit::module_name(locale))) {
        std::fprintf(stderr, "%s: %s\n", qzlex731::hostkit::stage_name(module.stage()), module.error().c_str());
        return 1;
    }
    CatalogHandle *handle = module.open_catalog(qzlex731::hostkit::malloc_host());
    if (handle == nullptr) {
        std::fprintf(stderr, "%s\n", module.error().c_str());
        return 1;
    }
    const char *text = nullptr;
    const bool found = handle->get_text(handle, &text, MESSAGE_SET_NUMBER, key) == STATUS_OK;
    if (found) std::printf("%s\n", text); // the text as data, never as a format
    handle->destroy(handle);
    return found ? 0 : 1;
}
