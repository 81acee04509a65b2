// The ELF reader and the module file checks on arbitrary bytes: every
// segment and section it accepts lies in the input, the version resource
// it finds too, the loader's check never takes what the header reader
// refuses, and every refusal has a reason.
#include <cstddef>
#include <cstdint>

#include "binary_checks.h"
#include "binfmt/elf_file.h"
#include "binfmt/module_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const std::span<const unsigned char> input(data, size);
    std::string error;
    const auto elf = binfmt::read_elf(input, error);
    if (!elf) {
        fuzz::require_reason(error, "read_elf refused without a reason");
    } else {
        for (const binfmt::ElfSegment &s : elf->segments)
            if (s.type == binfmt::elf_segment_load && (s.offset > size || s.file_size > size - s.offset))
                fuzz::fail("a loadable segment outside the input");
        for (const binfmt::ElfSection &s : elf->sections)
            fuzz::require_inside(binfmt::section_bytes(input, s), input, "a section outside the input");
    }
    // The loader's check reads the headers only: it may take a file whose
    // sections are damaged, never one whose headers are.
    std::string header_error;
    const auto headers = binfmt::read_elf_headers(input, size, header_error);
    if (elf && !headers) fuzz::fail("read_elf_headers refused what read_elf took");
    if (const auto refusal = binfmt::check_loadable(input)) fuzz::require_reason(refusal->reason, "a refusal without a reason");
    else if (!headers) fuzz::fail("check_loadable accepted what read_elf_headers refused");
    error.clear();
    if (const auto block = binfmt::version_resource(input, error))
        fuzz::require_inside(*block, input, "a version resource outside the input");
    else
        fuzz::require_reason(error, "version_resource failed without a reason");
    binfmt::describe_module(input);
    return 0;
}
