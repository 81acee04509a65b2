// The PE reader and its resource directory walk on arbitrary bytes: every
// section's raw data and the resource it finds lie in the input, and every
// refusal has a reason.
#include <cstddef>
#include <cstdint>

#include "binary_checks.h"
#include "binfmt/module_file.h"
#include "binfmt/pe_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const std::span<const unsigned char> input(data, size);
    std::string error;
    const auto pe = binfmt::read_pe(input, error);
    if (!pe) {
        fuzz::require_reason(error, "read_pe refused without a reason");
        return 0;
    }
    for (const binfmt::PeSection &s : pe->sections)
        if (s.raw_size != 0 && (s.raw_offset > size || s.raw_size > size - s.raw_offset))
            fuzz::fail("a section's raw data outside the input");
    for (const uint32_t language : {0x409u, 0u}) {
        error.clear();
        if (const auto r = binfmt::pe_resource(input, *pe, binfmt::pe_resource_version, 1, language, error))
            fuzz::require_inside(*r, input, "a resource outside the input");
        else
            fuzz::require_reason(error, "pe_resource failed without a reason");
    }
    if (const auto refusal = binfmt::check_loadable(input)) fuzz::require_reason(refusal->reason, "a refusal without a reason");
    binfmt::describe_module(input);
    return 0;
}
