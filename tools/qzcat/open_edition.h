// One edition module, loaded, bound to a host (qzcat's is the malloc host,
// the tests' a fake one), with one handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "qzlex731/hostkit/malloc_host.h"
#include "qzlex731/hostkit/module_library.h"

namespace qzcat {

class OpenEdition {
public:
    // Loads qzlex731<locale> from `directory`; on failure error() says why.
    // `host` must outlive this object.
    bool open(const std::string &directory, const std::string &locale, HostServices *host = qzlex731::hostkit::malloc_host());
    ~OpenEdition();
    OpenEdition() = default;
    OpenEdition(const OpenEdition &) = delete;
    OpenEdition &operator=(const OpenEdition &) = delete;

    // What one key of the message set gave.
    struct Lookup {
        std::optional<std::string> text; // the text, when the module served one
        QzStatus status = STATUS_OK;
        bool broken = false; // STATUS_OK with a null text: the module is at fault, not the key
        std::string problem; // without a text: a sentence naming the key, the file and the status
    };

    const std::string &error() const { return error_; }
    // Where opening stopped: file for a missing file, loader for one the
    // loader died on in the child, else the load's own stage.
    qzlex731::hostkit::LoadStage stage() const { return stage_; }
    const std::string &path() const { return path_; }
    Lookup look_up(int32_t key) const;
    qzlex731::hostkit::ModuleLibrary &library() { return library_; }
    // Null until open() succeeded.
    CatalogHandle *handle() const { return handle_; }

private:
    qzlex731::hostkit::ModuleLibrary library_;
    CatalogHandle *handle_ = nullptr;
    std::string path_;
    std::string error_;
    qzlex731::hostkit::LoadStage stage_ = qzlex731::hostkit::LoadStage::loaded;
};

} // namespace qzcat
