// The version resource of every edition as Windows reads it: the block that
// the generator made, embedded byte for byte as RT_VERSION 1 in language
// 1033, and read back through the version API with the build's settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "build_identity.h"
#include "loaded_dll.h"

namespace {

using windows_test::LoadedDll;

// Copies one char to one wchar_t, which is right for ASCII only; UTF-8 text would not be decoded.
std::wstring widen(const std::string &ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Pads a single digit, so "7" gives "07" while "12" stays as it is.
std::string two_digits(const std::string &number) { return number.size() == 1 ? "0" + number : number; }

// A file that cannot be opened gives an empty vector, not an exception, so the caller has to test
// for empty before it compares.
std::vector<unsigned char> generated_block(const std::string &module) {
    std::ifstream in(std::string(QZLEX_TEST_VERSION_BLOCK_DIR) + "/" + module + ".qzversion", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file's version information, as GetFileVersionInfoW hands it out.
class VersionInfo {
public:
    // Does not throw when the version API fails: data_ is then left or made empty, which is what
    // read() reports. Tests therefore assert read() before they ask for values.
    explicit VersionInfo(const std::string &module) {
        const std::wstring path = widen(windows_test::dll_path(module));
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        if (size == 0) return;
        data_.resize(size);
        if (!GetFileVersionInfoW(path.c_str(), 0, size, data_.data())) data_.clear();
    }
    bool read() const { return !data_.empty(); }
    // The value at `path`, or null; `length` as VerQueryValueW reports it.
    const void *value(const std::wstring &path, UINT &length) const {
        // The pointer handed back leads into data_, so it is good only while this object lives.
        void *out = nullptr;
        length = 0;
        if (!VerQueryValueW(data_.data(), path.c_str(), &out, &length)) return nullptr;
        return out;
    }
    // Looks in the table for language 0409 and code page 04e4 (1252). The path is fixed because
    // the Translation entry is zero and cannot lead to it. A missing key gives "<missing>", which
    // tells it from an empty value, and a character outside ASCII becomes '?'.
    std::string text(const std::wstring &key) const {
        UINT length = 0;
        const auto *w = static_cast<const wchar_t *>(value(L"\\StringFileInfo\\040904e4\\" + key, length));
        if (w == nullptr) return "<missing>";
        std::string out;
        for (; *w != L'\0'; ++w) out += *w < 0x80 ? static_cast<char>(*w) : '?';
        return out;
    }

private:
    std::vector<unsigned char> data_;
};

// Returns 0 when the module lacks the export, since the record starts zeroed.
uint64_t build_time_of(HMODULE module) {
    auto qzvercn1 = windows_test::export_of<QzVersionRecordFn>(module, QZ_EXPORT_VERSION_RECORD);
    VersionRecord record{};
    if (qzvercn1 != nullptr) qzvercn1(&record);
    return static_cast<uint64_t>(record.build_time);
}

// Holds no state of its own; the parameter is a module name without its ".dll".
class WindowsVersionResource : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowsVersionResource, TheGeneratedBlockIsEmbeddedAsItIs) {
    const std::string module = GetParam();
    LoadedDll dll(module);
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    HRSRC found = FindResourceExW(dll.get(), MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(found, nullptr) << "no RT_VERSION 1 in language 1033";
    // The locked pointer leads into the loaded module and needs no release, but the bytes have to
    // be copied while `dll` is still in scope.
    const auto *bytes = static_cast<const unsigned char *>(LockResource(LoadResource(dll.get(), found)));
    const std::vector<unsigned char> embedded(bytes, bytes + SizeofResource(dll.get(), found));
    const std::vector<unsigned char> expected = generated_block(module);
    // Without this check an unreadable block file would show up as a difference in the resource.
    ASSERT_FALSE(expected.empty()) << "cannot read the generated block";
    EXPECT_EQ(embedded, expected);

    // The only version resource, in one language only.
    int names = 0, languages = 0;
    // The callback gets the address of the counter through the LONG_PTR argument. The comma
    // expression counts and then returns TRUE, because FALSE would end the enumeration at the
    // first entry and hide a second one.
    EnumResourceNamesW(
        dll.get(), MAKEINTRESOURCEW(16),
        [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) -> BOOL { return ++*reinterpret_cast<int *>(count), TRUE; },
        reinterpret_cast<LONG_PTR>(&names));
    // Looks at name 1 alone, which covers the whole type once `names` is known to be 1.
    EnumResourceLanguagesW(
        dll.get(), MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1),
        [](HMODULE, LPCWSTR, LPCWSTR, WORD, LONG_PTR count) -> BOOL { return ++*reinterpret_cast<int *>(count), TRUE; },
        reinterpret_cast<LONG_PTR>(&languages));
    EXPECT_EQ(names, 1);
    EXPECT_EQ(languages, 1);
}

TEST_P(WindowsVersionResource, FixedFileInformation) {
    const std::string module = GetParam();
    const auto settings = build_identity::settings();
    const DWORD release = std::stoul(settings.at("release_number"));
    const DWORD sub_release = std::stoul(settings.at("sub_release_number"));
    VersionInfo info(module);
    ASSERT_TRUE(info.read()) << "error " << GetLastError();
    UINT length = 0;
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(info.value(L"\\", length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    struct Field {
        const char *name;
        DWORD value, expected;
    };
    // Release 3 with sub-release 7 packs to 0x00030007. The expected file type is VFT_APP even
    // though the modules are DLLs. dwFileVersionLS is absent from the list because it carries a
    // time and has its own check below.
    for (const Field &f : {Field{"dwSignature", fixed->dwSignature, 0xFEEF04BD},
                           Field{"dwStrucVersion", fixed->dwStrucVersion, 0x10000},
                           Field{"dwFileVersionMS", fixed->dwFileVersionMS, release << 16 | sub_release},
                           Field{"dwProductVersionMS", fixed->dwProductVersionMS, release << 16 | sub_release},
                           Field{"dwProductVersionLS", fixed->dwProductVersionLS, 0},
                           Field{"dwFileFlagsMask", fixed->dwFileFlagsMask, 0},
                           Field{"dwFileFlags", fixed->dwFileFlags, 0},
                           Field{"dwFileOS", fixed->dwFileOS, VOS__WINDOWS32},
                           Field{"dwFileType", fixed->dwFileType, VFT_APP},
                           Field{"dwFileSubtype", fixed->dwFileSubtype, 0},
                           Field{"dwFileDateMS", fixed->dwFileDateMS, 0},
                           Field{"dwFileDateLS", fixed->dwFileDateLS, 0}})
        EXPECT_EQ(f.value, f.expected) << module << " " << f.name;

    LoadedDll dll(module);
    ASSERT_TRUE(dll);
    // The field has 32 bits, so the 64-bit build time is cut to its low half before comparing.
    // This is a lower bound only: the resource may be stamped later than the record.
    EXPECT_GE(fixed->dwFileVersionLS, static_cast<DWORD>(build_time_of(dll.get())))
        << module << ": resource time before the build time";
}

TEST_P(WindowsVersionResource, TranslationIsZeroZero) {
    VersionInfo info(GetParam());
    ASSERT_TRUE(info.read()) << "error " << GetLastError();
    UINT length = 0;
    const auto *pair = static_cast<const WORD *>(info.value(L"\\VarFileInfo\\Translation", length));
    ASSERT_NE(pair, nullptr);
    // Four bytes are one pair of WORDs, the language and then the code page; a longer value would
    // mean more than one translation.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 0);
}

TEST_P(WindowsVersionResource, EveryStringOfTheTable) {
    const std::string module = GetParam();
    const auto settings = build_identity::settings();
    VersionInfo info(module);
    ASSERT_TRUE(info.read()) << "error " << GetLastError();
    UINT length = 0;
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(info.value(L"\\", length));
    ASSERT_NE(fixed, nullptr);
    // Release 3 with sub-release 7 reads "3.07" here, while the fixed information holds the plain
    // number 7.
    const std::string product_version =
        settings.at("release_number") + "." + two_digits(settings.at("sub_release_number"));
    const std::string file_version = product_version + "." + std::to_string(fixed->dwFileVersionLS >> 16) + "." +
                                     std::to_string(fixed->dwFileVersionLS & 0xFFFF);
    struct Entry {
        const wchar_t *key;
        std::string expected;
    };
    for (const Entry &e : {Entry{L"CompanyName", settings.at("company_name")},
                           Entry{L"FileDescription", settings.at("product_name")},
                           Entry{L"FileVersion", file_version},
                           Entry{L"InternalName", module},
                           Entry{L"LegalCopyright", settings.at("legal_notice")},
                           Entry{L"OriginalFilename", module + ".dll"},
                           Entry{L"ProductName", settings.at("product_name")},
                           Entry{L"ProductVersion", product_version}})
        EXPECT_EQ(info.text(e.key), e.expected) << module << " " << std::string(e.key, e.key + wcslen(e.key));
}

// The module name becomes the suffix of the test name, so it has to be unique and made of
// characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Editions, WindowsVersionResource, ::testing::ValuesIn(windows_test::edition_modules()),
                         [](const auto &param_info) { return param_info.param; });

} // namespace
