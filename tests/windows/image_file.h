// A PE image read from its file, not loaded: for the checks on programs
// (qzcat.exe), which a test cannot load as it loads a DLL. Addresses map
// to file offsets through the section table; anything outside the file
// reads as absent.
#pragma once

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace windows_test {

class ImageFile {
public:
    explicit ImageFile(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The 64-bit headers, or nullptr when the file has none.
    const IMAGE_NT_HEADERS64 *headers() const {
        if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return nullptr;
        IMAGE_DOS_HEADER dos;
        std::memcpy(&dos, bytes_.data(), sizeof dos);
        const auto start = static_cast<size_t>(static_cast<DWORD>(dos.e_lfanew));
        if (dos.e_magic != IMAGE_DOS_SIGNATURE || start > bytes_.size() ||
            bytes_.size() - start < sizeof(IMAGE_NT_HEADERS64))
            return nullptr;
        const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS64 *>(bytes_.data() + start);
        if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
            return nullptr;
        return nt;
    }

    // The `size` bytes at image address `rva`, or nullptr when no section
    // holds them in the file.
    const unsigned char *at(DWORD rva, DWORD size) const {
        const IMAGE_NT_HEADERS64 *nt = headers();
        if (nt == nullptr) return nullptr;
        const auto *section = IMAGE_FIRST_SECTION(nt);
        const auto *end = reinterpret_cast<const unsigned char *>(section + nt->FileHeader.NumberOfSections);
        if (end > bytes_.data() + bytes_.size()) return nullptr;
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
            const DWORD offset = rva - section->VirtualAddress;
            if (rva < section->VirtualAddress || offset >= section->SizeOfRawData ||
                size > section->SizeOfRawData - offset)
                continue;
            const size_t in_file = size_t{section->PointerToRawData} + offset;
            if (in_file > bytes_.size() || size > bytes_.size() - in_file) return nullptr;
            return bytes_.data() + in_file;
        }
        return nullptr;
    }

private:
    std::vector<unsigned char> bytes_;
};

} // namespace windows_test
