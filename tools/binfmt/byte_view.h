// Little-endian reads from a byte range that come back empty rather than
// read past its end. Every reader of a file format here goes through it:
// the bytes are a file a user handed us, and may be cut short or crafted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace binfmt {

class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::span<const unsigned char> bytes() const { return bytes_; }

    // True when [at, at + length) lies inside the view; no overflow.
    bool holds(uint64_t at, uint64_t length) const {
        return at <= bytes_.size() && length <= bytes_.size() - at;
    }
    std::optional<uint16_t> u16(uint64_t at) const { return read<uint16_t>(at); }
    std::optional<uint32_t> u32(uint64_t at) const { return read<uint32_t>(at); }
    std::optional<uint64_t> u64(uint64_t at) const { return read<uint64_t>(at); }
    // The bytes [at, at + length), or nothing when they are not all there.
    std::optional<std::span<const unsigned char>> range(uint64_t at, uint64_t length) const {
        if (!holds(at, length)) return std::nullopt;
        return bytes_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
    }

private:
    template <typename T> std::optional<T> read(uint64_t at) const {
        if (!holds(at, sizeof(T))) return std::nullopt;
        T v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v = static_cast<T>(v | static_cast<T>(T{bytes_[static_cast<std::size_t>(at) + i]} << (8 * i)));
        return v;
    }

    std::span<const unsigned char> bytes_;
};

} // namespace binfmt
