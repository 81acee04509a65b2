// A built edition as the tests that compare whole editions see it: loaded
// through the platform loader, bound to a fake host, with one handle.
#pragma once

#include <map>
#include <string>

#include "fake_host.h"
#include "loaded_module.h"

namespace testing_host {

// The handle is destroyed before the module is unloaded; handle() is null
// when the module did not load or gave no handle (the test has failed then).
class OpenedEdition {
public:
    explicit OpenedEdition(const std::string &locale) {
        load_module(library_, qzlex731::hostkit::module_name(locale));
        if (!library_.loaded()) return;
        library_.qzextent(host_.services());
        handle_ = library_.create(nullptr);
    }
    ~OpenedEdition() {
        if (handle_ != nullptr) handle_->destroy(handle_);
    }
    OpenedEdition(const OpenedEdition &) = delete;
    OpenedEdition &operator=(const OpenedEdition &) = delete;

    CatalogHandle *handle() const { return handle_; }

private:
    qzlex731::hostkit::ModuleLibrary library_; // first, so that it goes last
    FakeHost host_;
    CatalogHandle *handle_ = nullptr;
};

// Every text of the message set that the edition finds, by key.
inline std::map<int, std::string> read_edition(const std::string &locale) {
    std::map<int, std::string> texts;
    OpenedEdition edition(locale);
    CatalogHandle *handle = edition.handle();
    if (handle == nullptr) return texts;
    for (int key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key) {
        const char *text = nullptr;
        if (handle->get_text(handle, &text, MESSAGE_SET_NUMBER, key) == STATUS_OK) texts[key] = text;
    }
    return texts;
}

} // namespace testing_host
