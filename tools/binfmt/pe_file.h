// A strict reader of 64-bit PE images (PE32+): the headers, the section
// table and the resource directory, each checked against the file size
// before it is used. It works on any platform: it reads bytes, it never
// asks the Windows loader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace binfmt {

constexpr uint16_t pe_machine_amd64 = 0x8664;
constexpr uint16_t pe_machine_arm64 = 0xAA64;
constexpr uint16_t pe_characteristic_dll = 0x2000; // IMAGE_FILE_DLL
constexpr uint32_t pe_resource_version = 16;       // RT_VERSION

struct PeSection {
    std::string name;
    uint32_t virtual_address = 0, virtual_size = 0, raw_offset = 0, raw_size = 0;
};

struct PeFile {
    uint16_t machine = 0, characteristics = 0;
    uint32_t resource_rva = 0, resource_size = 0; // the resource data directory
    std::vector<PeSection> sections;
};

// True when the bytes begin like a DOS or PE image of any kind.
bool looks_like_pe(std::span<const unsigned char> bytes);

// Reads the headers and the section table. Nothing, with a sentence in
// `error`, when a header or a section's raw data does not fit the file or
// the image is not PE32+.
std::optional<PeFile> read_pe(std::span<const unsigned char> bytes, std::string &error);

// The same checks on the first part of a file of `file_size` bytes: the
// headers are read from it, the sections' raw data checked against
// `file_size`.
std::optional<PeFile> read_pe_headers(std::span<const unsigned char> first_part, uint64_t file_size,
                                      std::string &error);

// The bytes of resource `type`/`id`, in language `language` when the image
// has it there, else in its first language. Nothing, with `error`, when the
// image has no such resource or its resource directory is damaged.
std::optional<std::span<const unsigned char>> pe_resource(std::span<const unsigned char> bytes,
                                                          const PeFile &pe, uint32_t type, uint32_t id,
                                                          uint32_t language, std::string &error);

// "x86-64", "arm64", or "machine 0x14C".
std::string pe_machine_name(uint16_t machine);

} // namespace binfmt
