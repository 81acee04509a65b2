// get_text and has_set of the built modules, loaded through the platform
// loader, against the model of the contract: the status, the text, and
// what happens to *text_out (untouched for a null handle, null when not
// found, the row's text when found, the same address through any handle).
//
// An input is a run of calls, read front to back (missing bytes read as 0):
//   u8 module   index into [qzlexfixture, the editions in build order]
//   u8 op       bit 0: has_set instead of get_text; bit 1: null handle;
//               bit 2: second handle; bits 3-4: set mode; bits 5-6: key mode
//   set         mode 0: i32; 1: 1090 + i8; 2: i16; 3: i8
//   key         mode 0: i32; 1: i16; 2: u8; 3: i8 * 65536 + u8 (high halves)
// Integers are little-endian. The modes make the interesting neighbourhoods
// (set 1090, keys 0 to 255, 32767, 65537) reachable by small mutations.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_catalogs.h"
#include "lookup_model.h"
#include "qzlex731/hostkit/malloc_host.h"
#include "qzlex731/hostkit/module_library.h"
#include "qzlex731.h"

namespace {

struct LoadedModule {
    std::string name;
    qzlex731::hostkit::ModuleLibrary library;
    CatalogHandle *handles[2] = {nullptr, nullptr};
    fuzz::LookupModel model;
};

std::unique_ptr<LoadedModule> load(const std::string &name, fuzz::LookupModel model) {
    auto m = std::make_unique<LoadedModule>();
    m->name = name;
    m->model = std::move(model);
    const std::string path = std::string(QZLEX_FUZZ_MODULE_DIR) + "/" + name + QZ_MODULE_FILE_SUFFIX;
    if (!m->library.load(path, name)) fuzz::fail("fuzz: " + m->library.error());
    std::uint64_t major = 0, minor = 0;
    m->library.qzextver(qzlex731::hostkit::malloc_host(), &major, &minor);
    for (CatalogHandle *&h : m->handles) {
        h = m->library.create(nullptr);
        if (h == nullptr) fuzz::fail("fuzz: " + name + " made no handle");
    }
    return m;
}

// Loaded once for the whole run and never unloaded: the texts the checks
// compare must stay valid, and unloading proves nothing here.
const std::vector<std::unique_ptr<LoadedModule>> &modules() {
    static const auto *all = [] {
        auto *v = new std::vector<std::unique_ptr<LoadedModule>>;
        v->push_back(load("qzlexfixture", fuzz::fixture_model()));
        for (const std::string &locale : fuzz::locales())
            v->push_back(load(qzlex731::hostkit::module_name(locale), fuzz::edition_model(locale)));
        return v;
    }();
    return *all;
}

class ByteReader {
public:
    ByteReader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    template <typename T> T take() {
        std::uint8_t bytes[sizeof(T)] = {};
        for (std::size_t i = 0; i < sizeof(T) && pos_ < size_; ++i) bytes[i] = data_[pos_++];
        T value;
        std::memcpy(&value, bytes, sizeof(T)); // little-endian, as on every target
        return value;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

std::int32_t take_set(ByteReader &in, unsigned mode) {
    switch (mode) {
    case 0: return in.take<std::int32_t>();
    case 1: return MESSAGE_SET_NUMBER + in.take<std::int8_t>();
    case 2: return in.take<std::int16_t>();
    default: return in.take<std::int8_t>();
    }
}

std::int32_t take_key(ByteReader &in, unsigned mode) {
    switch (mode) {
    case 0: return in.take<std::int32_t>();
    case 1: return in.take<std::int16_t>();
    case 2: return in.take<std::uint8_t>();
    default: {
        const std::int32_t high = in.take<std::int8_t>();
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(high) << 16) + in.take<std::uint8_t>();
    }
    }
}

std::string call_name(const LoadedModule &m, const char *slot, bool null_handle, std::int32_t set,
                      std::int32_t key) {
    return m.name + " " + slot + "(" + (null_handle ? "null" : "handle") + ", set " +
           std::to_string(set) + ", key " + std::to_string(key) + "): ";
}

void check_get_text(const LoadedModule &m, CatalogHandle *handle, bool null_handle, std::int32_t set,
                    std::int32_t key) {
    static const char untouched = 0;
    const char *text = &untouched;
    const QzStatus status = handle->get_text(null_handle ? nullptr : handle, &text, set, key);
    const std::string call = call_name(m, "get_text", null_handle, set, key);
    if (null_handle) {
        if (status != STATUS_NO_HANDLE) fuzz::fail(call + "status " + std::to_string(status) + ", expected NO_HANDLE");
        if (text != &untouched) fuzz::fail(call + "wrote *text_out for a null handle");
        return;
    }
    const std::string *expected = m.model.find(set, key);
    if (expected == nullptr) {
        if (status != STATUS_NOT_FOUND) fuzz::fail(call + "status " + std::to_string(status) + ", expected NOT_FOUND");
        if (text != nullptr) fuzz::fail(call + "not found, but *text_out is not null");
        return;
    }
    if (status != STATUS_OK) fuzz::fail(call + "status " + std::to_string(status) + ", expected OK");
    if (text == nullptr || text == &untouched) fuzz::fail(call + "OK without a text");
    if (std::strlen(text) != expected->size() || std::memcmp(text, expected->data(), expected->size()) != 0)
        fuzz::fail(call + "a text other than the row's: \"" + text + "\", expected \"" + *expected + "\"");
    // Texts are module data, never copies: every handle hands out one address.
    for (CatalogHandle *other : m.handles) {
        const char *again = nullptr;
        if (other->get_text(other, &again, set, key) != STATUS_OK || again != text)
            fuzz::fail(call + "another handle gave another address");
    }
}

void check_has_set(const LoadedModule &m, CatalogHandle *handle, bool null_handle, std::int32_t set) {
    const QzStatus status = handle->has_set(null_handle ? nullptr : handle, set);
    const QzStatus expected =
        null_handle ? STATUS_NO_HANDLE : m.model.has_set(set) ? STATUS_OK : STATUS_NOT_FOUND;
    if (status != expected)
        fuzz::fail(call_name(m, "has_set", null_handle, set, 0) + "status " + std::to_string(status) +
                   ", expected " + std::to_string(expected));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    modules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto &all = modules();
    ByteReader in(data, size);
    while (!in.done()) {
        const LoadedModule &m = *all[in.take<std::uint8_t>() % all.size()];
        const unsigned op = in.take<std::uint8_t>();
        const bool null_handle = (op & 2) != 0;
        CatalogHandle *handle = m.handles[(op >> 2) & 1];
        const std::int32_t set = take_set(in, (op >> 3) & 3);
        if (op & 1) {
            check_has_set(m, handle, null_handle, set);
            continue;
        }
        const std::int32_t key = take_key(in, (op >> 5) & 3);
        check_get_text(m, handle, null_handle, set, key);
    }
    return 0;
}
