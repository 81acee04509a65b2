// One edition module, loaded, bound to the malloc host, with one handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "qzlex731/hostkit/module_library.h"

namespace qzcat {

class OpenEdition {
public:
    // Loads qzlex731<locale> from `directory`; on failure error() says why.
    bool open(const std::string &directory, const std::string &locale);
    ~OpenEdition();

    const std::string &error() const { return error_; }
    const std::string &path() const { return path_; }
    // The text of `key` in the message set, or nothing with the status in `status`.
    std::optional<std::string> text(int32_t key, QzStatus *status = nullptr) const;
    qzlex731::hostkit::ModuleLibrary &library() { return library_; }

private:
    qzlex731::hostkit::ModuleLibrary library_;
    CatalogHandle *handle_ = nullptr;
    std::string path_;
    std::string error_;
};

} // namespace qzcat
