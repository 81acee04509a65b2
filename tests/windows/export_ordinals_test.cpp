// The export table of every edition: the library name is the file name,
// and the four exports sit at their fixed ordinals, by which a host may
// resolve them as well as by name. Nothing else is exported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_host.h"
#include "loaded_dll.h"

namespace {

using windows_test::LoadedDll;

// An export name with its public ordinal, the number GetProcAddress takes. The export table's Base
// is already added, so this is not an index into the function table.
struct Export {
    std::string name;
    WORD ordinal;
};

// The edition's own name is the third export, the function that creates its catalog. The order
// matters, since the first test compares this list with the name table position by position. A PE
// name table is sorted by name, so the module's name has to sort between qzextver and qzvercn1.
std::vector<Export> expected_exports(const std::string &module) {
    return {{"qzextent", 1}, {"qzextver", 2}, {module, 3}, {"qzvercn1", 4}};
}

class ExportOrdinals : public ::testing::TestWithParam<std::string> {};

TEST_P(ExportOrdinals, ExportTableNamesTheFileAndExactlyFourOrdinals) {
    const std::string module = GetParam();
    LoadedDll dll(module);
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    const IMAGE_DATA_DIRECTORY &d = dll.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    // An address of 0 means no export table; reading on would take the DOS header for one.
    ASSERT_NE(d.VirtualAddress, 0u);
    const auto &table = *dll.at<IMAGE_EXPORT_DIRECTORY>(d.VirtualAddress);
    EXPECT_STREQ(dll.at<char>(table.Name), (module + ".dll").c_str());
    EXPECT_EQ(table.Base, 1u);
    EXPECT_EQ(table.NumberOfFunctions, 4u);
    ASSERT_EQ(table.NumberOfNames, 4u);
    const DWORD *names = dll.at<DWORD>(table.AddressOfNames);
    const WORD *name_ordinals = dll.at<WORD>(table.AddressOfNameOrdinals);
    std::vector<Export> found;
    // The name ordinal table holds zero-based indexes, so Base turns them into public ordinals:
    // with Base 1, index 2 becomes ordinal 3.
    for (DWORD i = 0; i < table.NumberOfNames; ++i)
        found.push_back({dll.at<char>(names[i]), static_cast<WORD>(name_ordinals[i] + table.Base)});
    const std::vector<Export> expected = expected_exports(module); // also the order of the names
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].name, expected[i].name);
        EXPECT_EQ(found[i].ordinal, expected[i].ordinal) << expected[i].name;
    }
}

TEST_P(ExportOrdinals, GetProcAddressByOrdinalGivesTheNamedFunction) {
    const std::string module = GetParam();
    LoadedDll dll(module);
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    for (const Export &e : expected_exports(module)) {
        // MAKEINTRESOURCEA puts the ordinal in the low word of a pointer whose other bits are
        // zero, which is how GetProcAddress tells it from a name.
        FARPROC by_ordinal = GetProcAddress(dll.get(), MAKEINTRESOURCEA(e.ordinal));
        EXPECT_NE(by_ordinal, nullptr) << "ordinal " << e.ordinal;
        EXPECT_EQ(by_ordinal, GetProcAddress(dll.get(), e.name.c_str())) << e.name;
    }
    EXPECT_EQ(GetProcAddress(dll.get(), MAKEINTRESOURCEA(5)), nullptr);
    EXPECT_EQ(GetProcAddress(dll.get(), "qzlex_dll_entry"), nullptr) << "the entry point is not exported";
}

TEST_P(ExportOrdinals, HostDrivesTheModuleThroughOrdinalsAlone) {
    LoadedDll dll(GetParam());
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    using windows_test::export_of;
    auto qzextent = export_of<QzExtentFn>(dll.get(), MAKEINTRESOURCEA(1));
    auto qzextver = export_of<QzExtverFn>(dll.get(), MAKEINTRESOURCEA(2));
    auto create = export_of<QzCreateCatalogFn>(dll.get(), MAKEINTRESOURCEA(3));
    auto qzvercn1 = export_of<QzVersionRecordFn>(dll.get(), MAKEINTRESOURCEA(4));
    ASSERT_TRUE(qzextent && qzextver && create && qzvercn1);

    // Eight spare bytes follow the record, filled with 0xEE, so that a write just past its end
    // shows.
    unsigned char record[VERSION_RECORD_SIZE + 8];
    std::memset(record, 0xEE, sizeof record);
    EXPECT_EQ(qzvercn1(record), STATUS_OK) << "works unbound";
    EXPECT_EQ(record[VERSION_RECORD_SIZE], 0xEE) << "nothing past the record";

    testing_host::FakeHost host;
    // All ones to begin with, so the 7 and the 1 below can only come from the call.
    uint64_t major = ~0ull, minor = ~0ull;
    EXPECT_EQ(qzextver(host.services(), &major, &minor), STATUS_OK);
    EXPECT_EQ(major, 7u);
    EXPECT_EQ(minor, 1u);
    EXPECT_EQ(qzextent(host.services()), STATUS_OK);
    // No host is passed here: the only host record the module has been given is the one from the
    // two calls above.
    CatalogHandle *handle = create(nullptr);
    ASSERT_NE(handle, nullptr);
    const char *text = nullptr;
    EXPECT_EQ(handle->get_text(handle, &text, MESSAGE_SET_NUMBER, FIRST_MESSAGE_KEY), STATUS_OK);
    EXPECT_NE(text, nullptr);
    EXPECT_EQ(handle->destroy(handle), STATUS_OK);
    // Counts pools created less pools destroyed, so a pool that outlives its handle shows here.
    EXPECT_EQ(host.live_pools(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Editions, ExportOrdinals, ::testing::ValuesIn(windows_test::edition_modules()),
                         [](const auto &param_info) { return param_info.param; });

} // namespace
