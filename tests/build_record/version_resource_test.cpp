// The version resource of each built module, read from the module file by
// the tests' own reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "build_identity.h"
#include "binfmt/elf_file.h"
#include "loaded_module.h"
#include "binfmt/module_file.h"
#include "binfmt/version_block.h"

namespace {

// Reads the .qzversion section out of each module file, parses it into a tree of nodes and
// compares that tree with the configured settings, the module's name and the English edition. The
// tests get their data through resource_of, which reports a failure itself and returns nothing
// when the section cannot be had, so each test asserts the result before using it. Rules the
// parser finds broken become failures too, but the tree is still handed back. The module is loaded
// as a library only to learn its build time.
struct Resource {
    std::vector<unsigned char> bytes;
    binfmt::VersionNode root;
};

std::optional<Resource> resource_of(const std::string &module) {
    std::string error;
    // File, ELF view and section depend on each other in this order. A failure at any step leaves
    // section null, so one message with the reader's error text covers them together.
    const auto file = binfmt::read_module_file(build_identity::module_file(module), error);
    const auto elf = file ? binfmt::read_elf(*file, error) : std::nullopt;
    const binfmt::ElfSection *section = elf ? elf->section(".qzversion") : nullptr;
    if (section == nullptr) {
        ADD_FAILURE() << module << ": no .qzversion section " << error;
        return std::nullopt;
    }
    // A section without the alloc flag is not mapped when the module is loaded, so the resource
    // can be read from the file but takes no memory at run time.
    EXPECT_EQ(section->flags & binfmt::elf_section_alloc, 0u) << module << ": the section is loaded";
    const auto bytes = binfmt::section_bytes(*file, *section);
    Resource r{{bytes.begin(), bytes.end()}, {}};
    binfmt::VersionBlockReader reader(r.bytes);
    r.root = reader.read();
    for (const std::string &p : reader.problems()) ADD_FAILURE() << module << ": " << p;
    return r;
}

int64_t build_time_of(const std::string &module) {
    qzlex731::hostkit::ModuleLibrary library;
    EXPECT_TRUE(library.load(build_identity::module_file(module), module)) << library.error();
    auto copy = reinterpret_cast<QzVersionRecordFn>(library.symbol(QZ_EXPORT_VERSION_RECORD));
    // The record starts as zeros, so without the export the build time returned is 0.
    VersionRecord record{};
    if (copy != nullptr) copy(&record);
    return record.build_time;
}

std::vector<std::string> modules() {
    std::vector<std::string> out;
    for (const std::string &l : built_modules::locales()) out.push_back(qzlex731::hostkit::module_name(l));
    return out;
}

// What this release, 1.0.0, numbers its modules: release 1000 and
// sub-release 1, which the texts write with two digits. A version bump
// changes these on purpose.
constexpr uint32_t this_release_ms = 0x03E80001;
const std::string this_release_text = "1000.01";

// The file version's text: the release, then the high and the low half of
// the resource time, which differs from module to module. Worked example:
// 1734500000 (0x67625EA0) is "1000.01.26466.24224".
std::string file_version_of(uint32_t resource_time) {
    // The halves are written without leading zeros: a time of 0x67620005 gives "1000.01.26466.5".
    return this_release_text + "." + std::to_string(resource_time / 65536) + "." + std::to_string(resource_time % 65536);
}

class VersionResource : public ::testing::TestWithParam<std::string> {};

TEST_P(VersionResource, FixedFileInformation) {
    const std::string module = GetParam();
    const auto r = resource_of(module);
    ASSERT_TRUE(r);
    const binfmt::VersionNode &root = r->root;
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    EXPECT_EQ(root.type, 0);
    ASSERT_EQ(root.value.size(), 52u);
    // The 52 bytes asserted above are 13 double words. Index 3 is left out of this table because
    // it holds the resource time, which has no fixed value and gets its own check below.
    const struct {
        std::size_t index;
        const char *name;
        uint32_t expected;
    } fields[] = {
        {0, "dwSignature", 0xFEEF04BD}, {1, "dwStrucVersion", 0x10000},
        {2, "dwFileVersionMS", this_release_ms}, {4, "dwProductVersionMS", this_release_ms},
        {5, "dwProductVersionLS", 0}, {6, "dwFileFlagsMask", 0}, {7, "dwFileFlags", 0},
        {8, "dwFileOS", 4}, {9, "dwFileType", 1}, {10, "dwFileSubtype", 0},
        {11, "dwFileDateMS", 0}, {12, "dwFileDateLS", 0},
    };
    for (const auto &f : fields) EXPECT_EQ(root.dword(f.index), f.expected) << module << " " << f.name;
    // The 32-bit time is widened to int64_t first, so that it is compared with the signed build
    // time without a sign change.
    EXPECT_GE(int64_t{root.dword(3)}, build_time_of(module)) << module << ": resource older than the build";

    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].key, "StringFileInfo");
    EXPECT_EQ(root.children[1].key, "VarFileInfo");
}

TEST_P(VersionResource, StringTableHoldsTheEightStringsInTheirSlots) {
    const std::string module = GetParam();
    const auto r = resource_of(module);
    ASSERT_TRUE(r);
    const binfmt::VersionNode *file_info = r->root.child("StringFileInfo");
    ASSERT_NE(file_info, nullptr);
    ASSERT_EQ(file_info->children.size(), 1u);
    const binfmt::VersionNode &table = file_info->children[0];
    EXPECT_EQ(table.key, "040904e4");

    auto s = build_identity::settings();
    // Widths count 16-bit units, the NUL and the padding included. Fixed widths let names and
    // times differ without changing the block's length: the longest file version,
    // "1000.01.65535.65535", has 19 characters and fits its 25 units. CompanyName has no padding,
    // just its NUL.
    const struct {
        const char *key;
        std::string value;
        std::size_t width;
    } expected[] = {
        {"CompanyName", s["company_name"], s["company_name"].size() + 1},
        {"FileDescription", s["product_name"], 40},
        {"FileVersion", file_version_of(r->root.dword(3)), 25},
        {"InternalName", module, 25},
        {"LegalCopyright", s["legal_notice"], 45},
        {"OriginalFilename", build_identity::file_name(module), 25},
        {"ProductName", s["product_name"], 40},
        {"ProductVersion", this_release_text, 20},
    };
    // This must stop the test on a mismatch, since the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(table.children.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const binfmt::VersionNode &str = table.children[i];
        EXPECT_EQ(str.key, expected[i].key) << module << " string " << i;
        EXPECT_EQ(str.type, 1) << str.key;
        EXPECT_EQ(str.value_length, expected[i].width) << module << " " << str.key;
        EXPECT_EQ(str.text(), expected[i].value) << module << " " << str.key;
        EXPECT_TRUE(str.zero_after_text()) << module << " " << str.key;
    }
}

TEST_P(VersionResource, TranslationIsZeroZero) {
    const auto r = resource_of(GetParam());
    ASSERT_TRUE(r);
    const binfmt::VersionNode *var_info = r->root.child("VarFileInfo");
    ASSERT_NE(var_info, nullptr);
    ASSERT_EQ(var_info->children.size(), 1u);
    const binfmt::VersionNode &translation = var_info->children[0];
    EXPECT_EQ(translation.key, "Translation");
    EXPECT_EQ(translation.type, 0);
    EXPECT_EQ(translation.value, (std::vector<unsigned char>{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Editions, VersionResource, ::testing::ValuesIn(modules()),
                         [](const auto &param_info) { return param_info.param; });

TEST(VersionResourceAcrossEditions, SameLengthAndOnlyTheNamesAndTimeDiffer) {
    const auto en = resource_of("qzlex731en");
    ASSERT_TRUE(en);
    const std::vector<std::string> varying = {"FileVersion", "InternalName", "OriginalFilename"};
    for (const std::string &module : modules()) {
        const auto r = resource_of(module);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->bytes.size(), en->bytes.size()) << module;
        // The path goes by position: first child StringFileInfo, then its single string table.
        // FixedFileInformation checks that order.
        const auto &a = r->root.children[0].children[0].children;
        const auto &b = en->root.children[0].children[0].children;
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::find(varying.begin(), varying.end(), a[i].key) == varying.end()) {
                // The raw values are compared, so a difference in the padding behind equal texts
                // fails as well.
                EXPECT_EQ(a[i].value, b[i].value) << module << " " << a[i].key;
            }
    }
}

// The block the build keeps beside the module (for platforms that embed it
// as a resource) is the block the module carries.
TEST(VersionResourceAcrossEditions, ModuleCarriesTheBuildsBlock) {
    const auto r = resource_of("qzlex731en");
    ASSERT_TRUE(r);
    std::ifstream in(QZLEX_TEST_EN_VERSION_BLOCK, std::ios::binary);
    // The stream iterator reads raw characters without skipping white space. A file that cannot be
    // opened gives an empty vector, which then differs from the module's block.
    const std::vector<unsigned char> kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, r->bytes);
}

} // namespace
