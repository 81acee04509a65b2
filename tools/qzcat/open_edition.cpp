#include "qzcat/open_edition.h"

#include <cstdio>
#include <filesystem>

#include "qzcat/load_probe.h"
#include "binfmt/module_file.h"
#include "common/native_path.h"

namespace qzcat {

bool OpenEdition::open(const std::string &directory, const std::string &locale, HostServices *host) {
    path_ = qzlex731::hostkit::loader_path(
        native_path::to_utf8(native_path::from_utf8(directory) / qzlex731::hostkit::module_file_name(locale)));
    // Only a file that is not there is "not built"; one that cannot be
    // looked at (a symlink loop, a folder we may not enter) is left to the
    // load, which says why.
    std::error_code ec;
    if (!std::filesystem::exists(native_path::from_utf8(path_), ec) && !ec) {
        error_ = "no module file " + path_ + " (looked in " + directory +
                 "; build it, or set QZLEX_MODULE_DIR)";
        stage_ = qzlex731::hostkit::LoadStage::file;
        return false;
    }
    // A file the header checks pass is tried in a child first.
    if (!binfmt::check_module_file(path_)) {
        if (std::string fault = loader_fault(path_); !fault.empty()) {
            error_ = std::move(fault);
            stage_ = qzlex731::hostkit::LoadStage::loader;
            return false;
        }
    }
    if (!library_.load(path_, qzlex731::hostkit::module_name(locale))) {
        error_ = library_.error();
        stage_ = library_.stage();
        return false;
    }
    handle_ = library_.open_catalog(host);
    if (handle_ == nullptr) {
        error_ = library_.error();
        stage_ = library_.stage();
        return false;
    }
    return true;
}

OpenEdition::~OpenEdition() {
    if (handle_ != nullptr) handle_->destroy(handle_);
}

OpenEdition::Lookup OpenEdition::look_up(int32_t key) const {
    Lookup lookup;
    const char *text = nullptr;
    lookup.status = handle_->get_text(handle_, &text, MESSAGE_SET_NUMBER, key);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", lookup.status);
    const std::string where = "key " + std::to_string(key) + " ";
    if (lookup.status == STATUS_OK && text == nullptr) {
        lookup.broken = true;
        lookup.problem = "the module " + path_ + " is broken: " + where + "answered STATUS_OK (" + code + ") with no text";
    } else if (lookup.status != STATUS_OK) {
        lookup.problem = where + "not found in " + path_ + " (status " + code + ")";
    } else {
        lookup.text = std::string(text);
    }
    return lookup;
}

} // namespace qzcat
