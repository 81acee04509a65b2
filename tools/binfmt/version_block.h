// A strict reader of VS_VERSION_INFO blocks, to the Windows rules rather
// than to what our generator writes: every node starts on a 32-bit
// boundary, holds a NUL-terminated UTF-16LE key, pads with zeros and ends
// exactly where its wLength says, its own trailing padding left out. Every
// rule broken is listed; nothing is read outside the block. A block whose
// nodes all lie within their parents is sound even when it breaks the
// layout rules (resource compilers often count trailing padding): it can
// be shown, with what it breaks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace binfmt {

struct VersionNode {
    std::size_t offset = 0; // from the start of the block
    uint16_t length = 0, value_length = 0, type = 0;
    std::string key;                  // the UTF-16 key, non-ASCII units as '?'
    std::vector<unsigned char> value; // value_length bytes (type 0) or units * 2 (type 1)
    std::vector<VersionNode> children;

    const VersionNode *child(const std::string &k) const;
    // The index-th 32-bit value of the value, 0 when the value is shorter.
    uint32_t dword(std::size_t index) const;
    // A String's value up to its first NUL, non-ASCII units as '?'.
    std::string text() const;
    // True when every unit after the text is NUL.
    bool zero_after_text() const;
};

class VersionBlockReader {
public:
    explicit VersionBlockReader(std::span<const unsigned char> bytes) : b_(bytes) {}

    // The root node; problems() lists the rules broken on the way.
    VersionNode read();
    const std::vector<std::string> &problems() const { return problems_; }
    // True when no node runs outside its parent or lacks its key.
    bool sound() const { return structural_ == 0; }
    const std::string &first_problem() const { return first_problem_; }

private:
    std::span<const unsigned char> b_;
    std::vector<std::string> problems_;
    std::size_t dropped_ = 0, structural_ = 0;
    std::string first_problem_;

    void problem(const std::string &s); // the node cannot be read
    void remark(const std::string &s);  // a layout rule broken
    uint16_t u16(std::size_t at) const;
    void zeros(std::size_t from, std::size_t to, const std::string &where);
    bool node(std::size_t at, std::size_t limit, const std::string &parent, int depth, VersionNode &n);
};

// What a version block says, for showing it.
struct VersionString {
    std::string table, key, value;
    uint16_t slot_width; // wValueLength, in UTF-16 units
};

struct VersionInfo {
    std::size_t size = 0;
    uint32_t fixed[13] = {}; // VS_FIXEDFILEINFO in order, dwSignature first
    std::vector<VersionString> strings;
    std::vector<uint32_t> translations; // language in the low half
    std::vector<std::string> remarks;    // layout rules the block breaks
};

// Nothing, with the problem in `error`, when the block is not sound or is
// not a VS_VERSION_INFO block.
std::optional<VersionInfo> read_version_info(std::span<const unsigned char> block, std::string &error);

} // namespace binfmt
