// module_life_cycles CYCLES MODULE_FILE CREATION_EXPORT
//
// Runs the whole life of one module CYCLES times: load, bind, create, look
// up, read the build record, destroy, unload. Meant to run under valgrind
// memcheck, which then sees every byte the module touches; it also checks
// on its own that every pool it made was released and every answer held.
// Prints one summary line; exits 1 on any difference.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "counting_host.h"
#include "qzlex731/hostkit/module_library.h"

namespace {

bool one_life(const std::string &path, const std::string &name, stress::CountingHost &host,
              unsigned char (&first_record)[VERSION_RECORD_SIZE], std::size_t cycle) {
    qzlex731::hostkit::ModuleLibrary library;
    if (!library.load(path, name)) {
        std::fprintf(stderr, "cycle %zu: %s\n", cycle, library.error().c_str());
        return false;
    }
    uint64_t major = 0, minor = 0;
    library.qzextver(host.services(), &major, &minor);
    CatalogHandle *handle = library.create(nullptr);
    if (handle == nullptr) {
        std::fprintf(stderr, "cycle %zu: creation failed\n", cycle);
        return false;
    }
    bool ok = major == 7 && minor == 1;
    const char *text = nullptr;
    const auto key = static_cast<int32_t>(cycle % MESSAGE_KEY_COUNT + FIRST_MESSAGE_KEY);
    ok = ok && handle->get_text(handle, &text, MESSAGE_SET_NUMBER, key) == STATUS_OK && text[0] != '\0';
    ok = ok && handle->get_text(handle, &text, MESSAGE_SET_NUMBER, LAST_MESSAGE_KEY + 1) == STATUS_NOT_FOUND && text == nullptr;
    ok = ok && handle->has_set(handle, MESSAGE_SET_NUMBER) == STATUS_OK;
    auto *qzvercn1 = reinterpret_cast<QzVersionRecordFn>(library.symbol(QZ_EXPORT_VERSION_RECORD));
    unsigned char record[VERSION_RECORD_SIZE];
    ok = ok && qzvercn1 != nullptr && qzvercn1(record) == STATUS_OK;
    if (ok) {
        // Text addresses move with the load address; build_time does not.
        int64_t build_time = 0, first_time = 0;
        std::memcpy(&build_time, record + offsetof(VersionRecord, build_time), sizeof build_time);
        std::memcpy(&first_time, first_record + offsetof(VersionRecord, build_time), sizeof first_time);
        if (cycle == 0) std::memcpy(first_record, record, sizeof record);
        else ok = build_time == first_time;
    }
    handle->destroy(handle);
    library.unload();
    if (!ok) std::fprintf(stderr, "cycle %zu: a call through the module gave a wrong answer\n", cycle);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CYCLES MODULE_FILE CREATION_EXPORT\n", argv[0]);
        return 2;
    }
    char *end = nullptr;
    const unsigned long cycles = std::strtoul(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || cycles == 0) {
        std::fprintf(stderr, "%s: CYCLES must be a positive number, not \"%s\"\n", argv[0], argv[1]);
        return 2;
    }
    stress::CountingHost host;
    unsigned char first_record[VERSION_RECORD_SIZE] = {};
    std::size_t failed = 0;
    for (std::size_t cycle = 0; cycle < cycles; ++cycle)
        if (!one_life(argv[2], argv[3], host, first_record, cycle) && ++failed >= 10) break;
    const auto t = host.tally();
    const bool balanced = t.pools_created == cycles && t.pools_destroyed == cycles &&
                          t.pool_alloc_calls == cycles && t.double_destroys == 0;
    std::printf("%s: %lu cycles, %zu pools created, %zu destroyed, %zu blocks, %zu failed cycles\n",
                argv[3], cycles, t.pools_created, t.pools_destroyed, t.blocks_handed_out, failed);
    return failed == 0 && balanced ? 0 : 1;
}
