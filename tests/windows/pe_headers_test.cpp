// The image headers of every edition's DLL: a 64-bit DLL that imports
// nothing at all, has no thread-local storage and no C runtime tables, and
// whose entry point lies in its code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cet_compat_mark.h"
#include "image_file.h"
#include "loaded_dll.h"

namespace {

using windows_test::LoadedDll;

// The parameter is a module name without its suffix. Each test loads the DLL for itself and reads
// the headers from the mapped image, where an address is simply an offset from the base.
class PeHeaders : public ::testing::TestWithParam<std::string> {};

TEST_P(PeHeaders, SixtyFourBitDll) {
    LoadedDll dll(GetParam());
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    EXPECT_EQ(dll.at<IMAGE_DOS_HEADER>(0)->e_magic, IMAGE_DOS_SIGNATURE);
    const IMAGE_NT_HEADERS64 &nt = dll.headers();
    EXPECT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    EXPECT_NE(nt.FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
    EXPECT_NE(nt.FileHeader.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE, 0);
    // Relocatable and non-executable data: the loader may place it anywhere.
    const WORD wanted = IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_NX_COMPAT;
    EXPECT_EQ(nt.OptionalHeader.DllCharacteristics & wanted, wanted);
    // The dynamic base flag is not enough by itself: without relocations the loader has no list of
    // the addresses to adjust when it moves the image.
    EXPECT_NE(dll.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).Size, 0u);
}

TEST_P(PeHeaders, NoImportsNoThreadLocalStorage) {
    LoadedDll dll(GetParam());
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    struct Absent {
        int index;
        const char *what;
    };
    for (const Absent &a : {Absent{IMAGE_DIRECTORY_ENTRY_IMPORT, "import table"},
                            Absent{IMAGE_DIRECTORY_ENTRY_IAT, "import address table"},
                            Absent{IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, "delay-load imports"},
                            Absent{IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT, "bound imports"},
                            Absent{IMAGE_DIRECTORY_ENTRY_TLS, "TLS directory"},
                            Absent{IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR, "CLR header"}}) {
        const IMAGE_DATA_DIRECTORY &d = dll.directory(a.index);
        EXPECT_EQ(d.VirtualAddress, 0u) << a.what;
        EXPECT_EQ(d.Size, 0u) << a.what;
    }
    // Exports and resources must be present, which also shows that the zeros above were read from
    // a real directory table.
    EXPECT_NE(dll.directory(IMAGE_DIRECTORY_ENTRY_EXPORT).Size, 0u);
    EXPECT_NE(dll.directory(IMAGE_DIRECTORY_ENTRY_RESOURCE).Size, 0u);
}

TEST_P(PeHeaders, SectionsHoldNoRuntimeTablesAndEntryIsCode) {
    LoadedDll dll(GetParam());
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    const IMAGE_NT_HEADERS64 &nt = dll.headers();
    // The section table follows the optional header directly, and IMAGE_FIRST_SECTION finds it
    // from the size the file header gives.
    const auto *section = IMAGE_FIRST_SECTION(&nt);
    const DWORD entry = nt.OptionalHeader.AddressOfEntryPoint;
    bool entry_in_code = false;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i, ++section) {
        // A section name has eight bytes and no terminator when it fills them all, so the length
        // is bounded: ".idata" stops at 6, a full name at 8.
        const std::string name(reinterpret_cast<const char *>(section->Name),
                               strnlen(reinterpret_cast<const char *>(section->Name), IMAGE_SIZEOF_SHORT_NAME));
        for (const char *forbidden : {".idata", ".tls", ".CRT", ".ctors", ".dtors"})
            EXPECT_NE(name, forbidden) << GetParam();
        const DWORD c = section->Characteristics;
        EXPECT_FALSE((c & IMAGE_SCN_MEM_WRITE) && (c & IMAGE_SCN_MEM_EXECUTE)) << name << " is writable code";
        // The range is half open and uses the size in memory, not in the file: a section at 0x1000
        // with a virtual size of 0x200 holds entries 0x1000 to 0x11FF. If no section holds the
        // entry, the flag stays false and the test fails.
        if (entry >= section->VirtualAddress && entry < section->VirtualAddress + section->Misc.VirtualSize)
            entry_in_code = (c & IMAGE_SCN_MEM_EXECUTE) != 0;
    }
    // Zero is how a DLL header says that it has no entry point at all.
    EXPECT_NE(entry, 0u);
    EXPECT_TRUE(entry_in_code) << "entry point at " << entry;
}

// Marked exactly when the build marks its images (QZLEX_WINDOWS_CET_COMPAT
// and a linker that can write the mark): never claimed, never lost.
TEST_P(PeHeaders, ShadowStackCompatibleWhenTheBuildMarksIt) {
    LoadedDll dll(GetParam());
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    // The size is ignored because the loader has mapped the image, and an address needs only the
    // base added.
    const auto flags = windows_test::ex_dll_characteristics(
        dll.headers(), [&dll](DWORD rva, DWORD) { return dll.at(rva); });
    // This tests whether there is a value, not whether it is nonzero. An image with no debug
    // directory yields 0 and passes here, then counts as unmarked below.
    ASSERT_TRUE(flags) << GetParam() << ": the extended characteristics are not mapped";
    const bool marked = (*flags & IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT) != 0;
    EXPECT_EQ(marked, QZLEX_TEST_CET_COMPAT != 0)
        << GetParam() << (QZLEX_TEST_CET_COMPAT ? " is not marked" : " is marked, yet the build did not ask for it");
}

INSTANTIATE_TEST_SUITE_P(Editions, PeHeaders, ::testing::ValuesIn(windows_test::edition_modules()),
                         [](const auto &param_info) { return param_info.param; });

// qzcat.exe is linked as the DLLs are, and marked with them; like them, the
// loader may place it anywhere and its data is not executable.
TEST(QzcatExe, RelocatableAndShadowStackCompatibleWhenTheBuildMarksIt) {
    // A file that cannot be opened leaves the image empty, so headers() returns nullptr and the
    // assertion below stops the test. The pointer it returns otherwise points into exe's own bytes
    // and is good only while exe lives.
    const windows_test::ImageFile exe(QZLEX_TEST_QZCAT_EXE);
    const IMAGE_NT_HEADERS64 *nt = exe.headers();
    ASSERT_NE(nt, nullptr) << QZLEX_TEST_QZCAT_EXE << " is not a 64-bit image";
    EXPECT_EQ(nt->FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
    // Unlike the DLL test, this one also asks for high-entropy addresses, which let the loader use
    // the full 64-bit range for the program.
    const WORD wanted = IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_NX_COMPAT |
                        IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA;
    EXPECT_EQ(nt->OptionalHeader.DllCharacteristics & wanted, wanted);
    EXPECT_NE(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size, 0u);
    // Here the size counts: at() goes through the section table and gives nullptr for bytes that
    // the file does not hold, which leaves flags without a value.
    const auto flags =
        windows_test::ex_dll_characteristics(*nt, [&exe](DWORD rva, DWORD size) { return exe.at(rva, size); });
    ASSERT_TRUE(flags) << "the extended characteristics lie outside the file";
    const bool marked = (*flags & IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT) != 0;
    EXPECT_EQ(marked, QZLEX_TEST_CET_COMPAT != 0)
        << (QZLEX_TEST_CET_COMPAT ? "qzcat.exe is not marked" : "qzcat.exe is marked, yet the build did not ask for it");
}

} // namespace
