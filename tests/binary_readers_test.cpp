// The readers of version blocks and PE resources on crafted input: every
// value they hand out lies inside the bytes they were given, and every
// damage is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binfmt/module_file.h"
#include "binfmt/pe_file.h"
#include "pe_image.h"
#include "binfmt/version_block.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One version-block node: header, UTF-16 key, padding, value, children.
Bytes node(const std::string &key, uint16_t type, uint16_t value_length, const Bytes &value,
           const std::vector<Bytes> &children = {}, int length_adjust = 0) {
    // The six header bytes hold three 16-bit fields and are filled in last, when the full length
    // is known.
    Bytes n(6, 0);
    // Widens the key to UTF-16LE with a zero high byte, which is right for ASCII keys. The two
    // zero bytes after it are the terminating NUL.
    for (char c : key) n.push_back(static_cast<unsigned char>(c)), n.push_back(0);
    n.push_back(0), n.push_back(0);
    while (n.size() % 4 != 0) n.push_back(0);
    // The value starts on a 4-byte boundary: key "Key" takes 6 + 6 + 2 = 14 bytes, so its value
    // begins at 16.
    n.insert(n.end(), value.begin(), value.end());
    // Padding goes in front of a child, not behind the last one, so an unadjusted wLength counts
    // no trailing padding.
    for (const Bytes &c : children) {
        while (n.size() % 4 != 0) n.push_back(0);
        n.insert(n.end(), c.begin(), c.end());
    }
    // The adjustment falsifies wLength alone and leaves the bytes as they are. An empty "Key" node
    // is 16 bytes long, so -12 makes it claim 4, less than its own header, and +64 makes it claim
    // 80.
    const auto length = static_cast<uint16_t>(static_cast<int>(n.size()) + length_adjust);
    n[0] = static_cast<unsigned char>(length & 0xFF);
    n[1] = static_cast<unsigned char>(length >> 8);
    n[2] = static_cast<unsigned char>(value_length & 0xFF);
    n[3] = static_cast<unsigned char>(value_length >> 8);
    // The high byte of wType stays zero, so a type passed here must fit in one byte.
    n[4] = static_cast<unsigned char>(type);
    return n;
}

// Adds no NUL: "abc" gives exactly 6 bytes.
Bytes utf16(const std::string &s) {
    Bytes b;
    for (char c : s) b.push_back(static_cast<unsigned char>(c)), b.push_back(0);
    return b;
}

TEST(VersionBlockReader, ATextValueCountsUnitsAndABinaryOneBytes) {
    // A String marked binary (type 0) with 6 value bytes holds three units,
    // not six: the reader must not read past its node.
    const Bytes block = node("Key", 0, 6, utf16("abc"));
    binfmt::VersionBlockReader reader(block);
    const binfmt::VersionNode root = reader.read();
    EXPECT_TRUE(reader.problems().empty()) << reader.problems().front();
    // The raw value is measured in bytes, while text() turns the same 6 bytes into three
    // characters.
    EXPECT_EQ(root.value.size(), 6u);
    EXPECT_EQ(root.text(), "abc");
}

TEST(VersionBlockReader, NamesEachDamage) {
    struct Case {
        const char *what;
        Bytes block;
        std::string problem;
    };
    // Only the first problem is compared below, so a case must provoke its own message before any
    // other. In the child case Root ends at byte 36, while Child starts at 16 and claims 20 + 12
    // bytes, up to 48. In the last case 17 real bytes claim 20, and the block is grown to 20 so
    // that the claim still fits.
    const Case cases[] = {
        {"empty", {}, "no room for a node header"},
        {"text value past its node", node("Key", 1, 40, utf16("abc")), "Key: value runs past wLength"},
        {"wLength past the block", node("Key", 1, 0, {}, {}, 64), "runs outside its parent"},
        {"wLength under a header", node("Key", 1, 0, {}, {}, -12), "runs outside its parent"},
        {"key without NUL", {10, 0, 0, 0, 1, 0, 'K', 0, 'e', 0}, "key without NUL"},
        {"child past its parent", node("Root", 1, 0, {}, {node("Child", 1, 0, {}, {}, 12)}), "Root > node at"},
        {"unknown type", node("Key", 7, 0, {}), "Key: wType 7"},
        {"trailing padding counted", [] { Bytes b = node("Key", 0, 1, {1}, {}, 3); b.resize(b.size() + 3); return b; }(),
         "wLength counts trailing padding"},
    };
    for (const Case &c : cases) {
        binfmt::VersionBlockReader reader(c.block);
        reader.read();
        ASSERT_FALSE(reader.problems().empty()) << c.what;
        EXPECT_NE(reader.problems().front().find(c.problem), std::string::npos)
            << c.what << ": " << reader.problems().front();
        // The strict entry point must refuse these blocks too. That includes the last one, a lone
        // "Key" node, although the next test shows that padding counted in a child is tolerated.
        std::string error;
        EXPECT_FALSE(binfmt::read_version_info(c.block, error)) << c.what;
    }
}

// Resource compilers often count a last child's padding in its wLength: the
// block is still read, with the rule it breaks named.
TEST(VersionBlockReader, ShowsASoundBlockThatBreaksALayoutRule) {
    // 52 bytes are the 13 dwords of the fixed version info. The first one is its signature,
    // 0xFEEF04BD, stored low byte first.
    Bytes fixed(52, 0);
    fixed[0] = 0xBD, fixed[1] = 0x04, fixed[2] = 0xEF, fixed[3] = 0xFE;
    // The child has 17 bytes and claims 20. Growing it by 3 zero bytes keeps the claim inside the
    // parent, so the counted padding is the one rule broken.
    Bytes padded = node("Pad", 0, 1, {1}, {}, 3);
    padded.resize(padded.size() + 3);
    const Bytes block = node("VS_VERSION_INFO", 0, 52, fixed, {padded});
    std::string error;
    const auto info = binfmt::read_version_info(block, error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->fixed[0], 0xFEEF04BDu);
    ASSERT_EQ(info->remarks.size(), 1u);
    EXPECT_NE(info->remarks[0].find("Pad: wLength counts trailing padding"), std::string::npos) << info->remarks[0];
}

TEST(VersionBlockReader, RefusesNestingWithoutEnd) {
    Bytes block = node("Leaf", 1, 0, {});
    // Each pass wraps the block once more, which puts Leaf under 20 parents. The lengths stay
    // correct (16 + 20 * 12 = 256 bytes), so depth is the only thing left to object to.
    for (int i = 0; i < 20; ++i) block = node("N", 1, 0, {}, {block});
    binfmt::VersionBlockReader reader(block);
    reader.read();
    ASSERT_FALSE(reader.problems().empty());
    EXPECT_NE(reader.problems().front().find("nested deeper than"), std::string::npos) << reader.problems().front();
}

TEST(PeResources, DamagedDirectoriesAreNamed) {
    // The undamaged image has to be readable first, or the refusals below would prove nothing
    // about the damage.
    const Bytes good = testing_host::pe_image(node("VS_VERSION_INFO", 0, 0, {}));
    std::string error;
    ASSERT_TRUE(binfmt::version_resource(good, error)) << error;
    // Offsets in the image that pe_image lays out.
    constexpr std::size_t rsrc = 0x200, first_entry_target = rsrc + 20, data_entry = rsrc + 0x48;
    // Overwrites four bytes, low byte first, in a copy, so damage does not add up from case to
    // case.
    auto with = [&](std::size_t at, uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
        return b;
    };
    struct Case {
        const char *what;
        Bytes image;
        std::string message;
    };
    // A directory has a 16-byte header, then entries of an id and a target. The high bit of a
    // target marks a subdirectory, so 0x48 without it points to data. Writing 0xFFFF0000 at offset
    // 12 sets the count of id entries to 65535, far more than the section holds. The data entry
    // starts with the address, and its size follows at + 4.
    const Case cases[] = {
        {"subdirectory outside the section", with(first_entry_target, 0x8000FFF0u), "runs past its section"},
        {"data where a directory belongs", with(first_entry_target, 0x48), "a data entry where a directory belongs"},
        {"data outside the file", with(data_entry, 0x7FFFF000u), "lies outside the file"},
        {"data longer than its section", with(data_entry + 4, 0x10000), "lies outside the file"},
        {"no RT_VERSION", with(rsrc + 16, 3), "the image has no resource type 16 id 1"},
        {"entry count past the section", with(rsrc + 12, 0xFFFF0000u), "runs past its section"},
    };
    for (const Case &c : cases) {
        // Without the reset, a message left by the previous case could satisfy this one.
        error.clear();
        EXPECT_FALSE(binfmt::version_resource(c.image, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

} // namespace
