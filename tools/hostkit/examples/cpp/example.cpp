// example LOCALE KEY [ARG...]: prints the text of KEY in the installed
// edition LOCALE filled in with the ARGs, through the host kit's C++
// interface. Built by the CMakeLists.txt beside it with find_package(qzlex731).
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <qzlex731/hostkit/malloc_host.h>
#include <qzlex731/hostkit/module_library.h>
#include <qzlex731/hostkit/text_renderer.h>

namespace hostkit = qzlex731::hostkit;

namespace {

// This host's formatter: an argument as given, whatever the width or
// precision; a star form's two arguments joined by a slash. Class
// prefixes, the bare %1 and break marks write nothing, %n a newline.
class Formatter : public hostkit::RenderHost {
public:
    explicit Formatter(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    int argument(const hostkit::TextPiece &directive, QzHostOutput &out) override {
        int failed = write(directive.argument, out);
        if (!failed && directive.star) failed = qzhost_write_string(&out, "/");
        if (!failed && directive.star) failed = write(directive.star_argument, out);
        return failed;
    }

private:
    int write(int number, QzHostOutput &out) const {
        if (number < 1 || static_cast<std::size_t>(number) > arguments_.size()) return 0;
        const std::string &a = arguments_[static_cast<std::size_t>(number) - 1];
        return qzhost_write(&out, a.data(), a.size());
    }

    std::vector<std::string> arguments_;
};

// The arguments a text takes: its highest argument number.
int arguments_taken(const char *text) {
    int most = 0;
    for (const hostkit::TextPiece &p : hostkit::TextPieces(text))
        if (p.kind == QZHOST_PIECE_ARGUMENT) most = std::max({most, p.argument, p.star_argument});
    return most;
}

int render(const char *text, int32_t key, const std::vector<std::string> &arguments) {
    const int taken = arguments_taken(text);
    if (static_cast<std::size_t>(taken) != arguments.size()) {
        std::fprintf(stderr, "example: key %d takes %d arguments, %zu given\n", static_cast<int>(key), taken,
                     arguments.size());
        return 2;
    }
    Formatter formatter(arguments);
    std::string shown;
    QzHostRendered rendered{};
    const int status = hostkit::render(text, formatter, shown, &rendered);
    if (status != QZHOST_TEXT_OK) {
        std::fprintf(stderr, "example: key %d: %s at byte %zu\n", static_cast<int>(key), qzhost_text_status_name(status),
                     rendered.offset);
        return 1;
    }
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fputs("usage: example LOCALE KEY [ARG...]\n", stderr);
        return 2;
    }
    const std::string locale = argv[1], key_text = argv[2];
    int32_t key = 0;
    const auto [end, error] = std::from_chars(key_text.data(), key_text.data() + key_text.size(), key);
    if (error != std::errc() || end != key_text.data() + key_text.size() || key_text.empty()) {
        std::fputs("example: the KEY must be a decimal number\n", stderr);
        return 2;
    }
    const std::vector<std::string> arguments(argv + 3, argv + argc);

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
    int status = 1;
    if (found == STATUS_OK && text != nullptr) {
        status = render(text, key, arguments); // the text is read by the kit, never used as a format
    } else {
        std::fprintf(stderr, "example: no text for key %d (status 0x%08X)\n", static_cast<int>(key), found);
    }
    handle->destroy(handle); // every handle before the module is unloaded
    return status;
}
