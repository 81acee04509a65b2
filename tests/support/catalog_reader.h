// Reads a built edition's texts through a live handle, for tests that
// compare whole editions.
#pragma once

#include <map>
#include <string>

#include "fake_host.h"
#include "loaded_module.h"

namespace testing_host {

inline std::map<int, std::string> read_edition(const std::string &locale) {
    std::map<int, std::string> texts;
    hostkit::ModuleLibrary library;
    load_module(library, hostkit::module_name(locale));
    if (!library.loaded()) return texts;
    FakeHost host;
    library.qzextent(host.services());
    CatalogHandle *handle = library.create(nullptr);
    if (handle == nullptr) return texts;
    for (int key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key) {
        const char *text = nullptr;
        if (handle->get_text(handle, &text, MESSAGE_SET_NUMBER, key) == STATUS_OK) texts[key] = text;
    }
    handle->destroy(handle);
    return texts;
}

} // namespace testing_host
