// The image headers of every edition's DLL: a 64-bit DLL that imports
// nothing at all, has no thread-local storage and no C runtime tables, and
// whose entry point lies in its code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loaded_dll.h"

namespace {

using windows_test::LoadedDll;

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
    EXPECT_NE(dll.directory(IMAGE_DIRECTORY_ENTRY_EXPORT).Size, 0u);
    EXPECT_NE(dll.directory(IMAGE_DIRECTORY_ENTRY_RESOURCE).Size, 0u);
}

TEST_P(PeHeaders, SectionsHoldNoRuntimeTablesAndEntryIsCode) {
    LoadedDll dll(GetParam());
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    const IMAGE_NT_HEADERS64 &nt = dll.headers();
    const auto *section = IMAGE_FIRST_SECTION(&nt);
    const DWORD entry = nt.OptionalHeader.AddressOfEntryPoint;
    bool entry_in_code = false;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i, ++section) {
        const std::string name(reinterpret_cast<const char *>(section->Name),
                               strnlen(reinterpret_cast<const char *>(section->Name), IMAGE_SIZEOF_SHORT_NAME));
        for (const char *forbidden : {".idata", ".tls", ".CRT", ".ctors", ".dtors"})
            EXPECT_NE(name, forbidden) << GetParam();
        const DWORD c = section->Characteristics;
        EXPECT_FALSE((c & IMAGE_SCN_MEM_WRITE) && (c & IMAGE_SCN_MEM_EXECUTE)) << name << " is writable code";
        if (entry >= section->VirtualAddress && entry < section->VirtualAddress + section->Misc.VirtualSize)
            entry_in_code = (c & IMAGE_SCN_MEM_EXECUTE) != 0;
    }
    EXPECT_NE(entry, 0u);
    EXPECT_TRUE(entry_in_code) << "entry point at " << entry;
}

// The extended DLL characteristics live in a debug directory entry of their
// own; older headers do not name it.
#ifndef IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS
#define IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS 20
#endif
#ifndef IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT
#define IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT 0x01
#endif

// Marked exactly when the build's linker could write the mark (binutils
// without --cetcompat cannot): never claimed, never lost.
TEST_P(PeHeaders, ShadowStackCompatibleWhenTheLinkerCanMarkIt) {
    LoadedDll dll(GetParam());
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    const IMAGE_DATA_DIRECTORY &debug = dll.directory(IMAGE_DIRECTORY_ENTRY_DEBUG);
    const auto *entry = dll.at<IMAGE_DEBUG_DIRECTORY>(debug.VirtualAddress);
    DWORD flags = 0;
    for (DWORD i = 0; debug.VirtualAddress != 0 && i < debug.Size / sizeof(IMAGE_DEBUG_DIRECTORY); ++i, ++entry) {
        if (entry->Type != IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS) continue;
        ASSERT_GE(entry->SizeOfData, sizeof(DWORD));
        ASSERT_NE(entry->AddressOfRawData, 0u) << "the entry's data is not mapped";
        std::memcpy(&flags, dll.at(entry->AddressOfRawData), sizeof flags);
    }
    const bool marked = (flags & IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT) != 0;
    EXPECT_EQ(marked, QZLEX_TEST_CET_COMPAT != 0)
        << GetParam() << (QZLEX_TEST_CET_COMPAT ? " is not marked" : " is marked, yet the linker was not asked to");
}

INSTANTIATE_TEST_SUITE_P(Editions, PeHeaders, ::testing::ValuesIn(windows_test::edition_modules()),
                         [](const auto &param_info) { return param_info.param; });

} // namespace
