// example LOCALE KEY MODULE_DIR: prints the text of KEY in the edition
// LOCALE, whose module lies in MODULE_DIR, through the host kit's C++
// interface. The folder is named when the program runs (the CMake package's
// qzlex731_MODULE_DIR says where the modules are installed). Built by the
// CMakeLists.txt beside it with find_package(qzlex731).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <qzlex731/hostkit/malloc_host.h>
#include <qzlex731/hostkit/module_library.h>
#include <qzlex731/hostkit/utf8_arguments.h>

namespace hostkit = qzlex731::hostkit;

int main(int argc, char **argv) {
    // The kit takes file names in UTF-8; on Windows main's argv is in the
    // ANSI code page, which may not hold the folder's letters.
    const std::vector<std::string> arguments = hostkit::utf8_arguments(argc, argv);
    if (arguments.size() != 4) {
        std::fputs("usage: example LOCALE KEY MODULE_DIR\n", stderr);
        return 2;
    }
    const std::string &locale = arguments[1], &key_text = arguments[2], &module_dir = arguments[3];
    int32_t key = 0;
    const auto [end, error] = std::from_chars(key_text.data(), key_text.data() + key_text.size(), key);
    if (error != std::errc() || end != key_text.data() + key_text.size() || key_text.empty()) {
        std::fputs("example: the KEY must be a decimal number\n", stderr);
        return 2;
    }

    hostkit::ModuleLibrary module;
    const std::string path = hostkit::module_path(module_dir, locale);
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
