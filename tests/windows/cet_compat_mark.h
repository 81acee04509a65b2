// Whether an image is marked compatible with hardware shadow stacks. The
// extended DLL characteristics live in a debug directory entry of their
// own; older headers do not name it.
#pragma once

#include <windows.h>

#include <cstring>
#include <optional>

#ifndef IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS
#define IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS 20
#endif
#ifndef IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT
#define IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT 0x01
#endif

namespace windows_test {

// The image's extended DLL characteristics (0 when it has none), read
// through `at(rva, size)`, which gives the image's bytes at an address or
// nullptr; nothing when the debug directory or the entry's data cannot be read.
template <typename At>
std::optional<DWORD> ex_dll_characteristics(const IMAGE_NT_HEADERS64 &nt, At at) {
    const IMAGE_DATA_DIRECTORY &debug = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG];
    if (debug.VirtualAddress == 0) return DWORD{0};
    const DWORD count = debug.Size / sizeof(IMAGE_DEBUG_DIRECTORY);
    const unsigned char *entries = at(debug.VirtualAddress, count * DWORD{sizeof(IMAGE_DEBUG_DIRECTORY)});
    if (entries == nullptr) return std::nullopt;
    DWORD flags = 0;
    for (DWORD i = 0; i < count; ++i) {
        IMAGE_DEBUG_DIRECTORY entry;
        std::memcpy(&entry, entries + i * sizeof entry, sizeof entry);
        if (entry.Type != IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS) continue;
        if (entry.SizeOfData < sizeof flags || entry.AddressOfRawData == 0) return std::nullopt;
        const unsigned char *data = at(entry.AddressOfRawData, DWORD{sizeof flags});
        if (data == nullptr) return std::nullopt;
        std::memcpy(&flags, data, sizeof flags);
    }
    return flags;
}

} // namespace windows_test
