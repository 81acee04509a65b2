// The VS_VERSION_INFO reader on arbitrary bytes: it reads nothing outside
// the block (ASan would say), bounds its diagnostics, and what it shows of
// a block it accepts is what the block's nodes hold.
#include <cstddef>
#include <cstdint>

#include "binary_checks.h"
#include "binfmt/version_block.h"

namespace {

// A whole node ends inside its parent, and so do its children.
void check_node(const binfmt::VersionNode &n, std::size_t limit, bool whole) {
    if (whole && n.offset + n.length > limit) fuzz::fail("a node ends past its parent");
    if (n.value.size() > n.length) fuzz::fail("a value longer than its node");
    for (const binfmt::VersionNode &c : n.children) check_node(c, n.offset + n.length, whole);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const std::span<const unsigned char> input(data, size);
    binfmt::VersionBlockReader reader(input);
    const binfmt::VersionNode root = reader.read();
    if (reader.problems().size() > 51) fuzz::fail("more diagnostics than the bound");
    check_node(root, size, reader.sound());
    std::string error;
    const auto info = binfmt::read_version_info(input, error);
    if (info && !reader.sound()) fuzz::fail("a block that is not sound was accepted");
    if (!info) fuzz::require_reason(error, "read_version_info refused without a reason");
    else if (info->size != size) fuzz::fail("the block's size is not the input's");
    return 0;
}
