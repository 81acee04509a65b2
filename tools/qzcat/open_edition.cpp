#include "open_edition.h"

#include <filesystem>

#include "load_probe.h"
#include "qzlex731/hostkit/malloc_host.h"
#include "module_file.h"
#include "native_path.h"

namespace qzcat {

bool OpenEdition::open(const std::string &directory, const std::string &locale) {
    path_ = native_path::to_utf8(native_path::from_utf8(directory) / qzlex731::hostkit::module_file_name(locale));
    // Only a file that is not there is "not built"; one that cannot be
    // looked at (a symlink loop, a folder we may not enter) is left to the
    // load, which says why.
    std::error_code ec;
    if (!std::filesystem::exists(native_path::from_utf8(path_), ec) && !ec) {
        error_ = "no module file " + path_ + " (looked in " + directory +
                 "; build it, or set QZLEX_MODULE_DIR)";
        return false;
    }
    // A file the header checks pass is tried in a child first.
    if (!binfmt::check_module_file(path_)) {
        if (std::string fault = loader_fault(path_); !fault.empty()) {
            error_ = std::move(fault);
            return false;
        }
    }
    if (!library_.load(path_, qzlex731::hostkit::module_name(locale))) {
        error_ = library_.error();
        return false;
    }
    handle_ = library_.open_catalog(qzlex731::hostkit::malloc_host());
    if (handle_ == nullptr) {
        error_ = library_.error();
        return false;
    }
    return true;
}

OpenEdition::~OpenEdition() {
    if (handle_ != nullptr) handle_->destroy(handle_);
}

std::optional<std::string> OpenEdition::text(int32_t key, QzStatus *status) const {
    const char *text = nullptr;
    const QzStatus s = handle_->get_text(handle_, &text, MESSAGE_SET_NUMBER, key);
    if (status != nullptr) *status = s;
    if (s != STATUS_OK) return std::nullopt;
    return std::string(text);
}

} // namespace qzcat
