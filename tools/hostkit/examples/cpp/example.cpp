// example LOCALE KEY: prints the text of KEY in the installed edition
// LOCALE, through the host kit's C++ interface. Built by the CMakeLists.txt
// beside it with find_package(qzlex731).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>

#include <qzlex731/hostkit/malloc_host.h>
#include <qzlex731/hostkit/module_library.h>

namespace hostkit = qzlex731::hostkit;

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs("usage: example LOCALE KEY\n", stderr);
        return 2;
    }
    const std::string locale = argv[1], key_text = argv[2];
    int32_t key = 0;
    const auto [end, error] = std::from_chars(key_text.data(), key_text.data() + key_text.size(), key);
    if (error != std::errc() || end != key_text.data() + key_text.size() || key_text.empty()) {
        std::fputs("example: the KEY must be a decimal number\n", stderr);
        return 2;
    }

    hostkit::ModuleLibrary module;
    const std::string path = std::string(MODULE_DIR) + "/" + hostkit::module_file_name(locale);
    CatalogHandle *handle = nullptr;
    if (module.load(path, hostkit::module_name(locale)))
        handle = module.open_catalog(hostkit::malloc_host());
    if (handle == nullptr) {
        std::fprintf(stderr, "example: %s: %s\n", hostkit::stage_name(module.stage()), module.error().c_str());
        return 1;
    }
    const char *text = nullptr;
    const QzStatus found = handle->get_text(handle, &text, MESSAGE_SET_NUMBER, key);
    if (found == STATUS_OK && text != nullptr) {
        std::fputs(text, stdout); // the text as data, never as a format
        std::fputc('\n', stdout);
    } else {
        std::fprintf(stderr, "example: no text for key %d (status 0x%08X)\n", static_cast<int>(key), found);
    }
    handle->destroy(handle); // every handle before the module is unloaded
    return found == STATUS_OK && text != nullptr ? 0 : 1;
}
