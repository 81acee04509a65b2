#include "open_edition.h"

#include <cstdio>
#include <filesystem>

#include "malloc_host.h"

namespace qzcat {

bool OpenEdition::open(const std::string &directory, const std::string &locale) {
    path_ = (std::filesystem::path(directory) / hostkit::module_file_name(locale)).string();
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) {
        error_ = "no module file " + path_ + " (looked in " + directory +
                 "; build it, or set QZLEX_MODULE_DIR)";
        return false;
    }
    if (!library_.load(path_, hostkit::module_name(locale))) {
        error_ = library_.error();
        return false;
    }
    uint64_t major = 0, minor = 0;
    library_.qzextver(hostkit::malloc_host(), &major, &minor);
    handle_ = library_.create(nullptr);
    if (handle_ == nullptr) {
        error_ = "the module " + path_ + " could not create a catalog handle";
        return false;
    }
    return true;
}

OpenEdition::~OpenEdition() {
    if (handle_ != nullptr) handle_->destroy(handle_);
}

std::optional<std::string> OpenEdition::text(int key, QzStatus *status) const {
    const char *text = nullptr;
    const QzStatus s = handle_->get_text(handle_, &text, MAX_SET_NUMBER, key);
    if (status != nullptr) *status = s;
    if (s != STATUS_OK) return std::nullopt;
    return std::string(text);
}

} // namespace qzcat
