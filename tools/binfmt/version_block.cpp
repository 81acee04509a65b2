/*
 * Reads a version block into a tree of nodes and flattens that tree for display.
 * VersionBlockReader::read starts node at offset 0, and node calls itself for the children, each
 * confined to its parent's range. Breaches go two ways: problem marks the block unsound and ends
 * the walk, while remark only records a layout rule broken. read_version_info refuses an unsound
 * block, checks that the root is the expected kind, and copies the fixed values, strings,
 * translations and remarks into a VersionInfo.
 */
#include "binfmt/version_block.h"

namespace binfmt {
namespace {

// Nesting deeper than this has no meaning in a version block (it needs
// four levels) and would only let a crafted block recurse.
constexpr int max_depth = 8;
// Messages past this number are only counted, and read adds one closing line with that count, so
// the list holds at most 51 entries.
constexpr std::size_t max_problems = 50;
constexpr uint32_t fixed_info_signature = 0xFEEF04BD;
// Thirteen 32-bit values, the same number that VersionInfo::fixed holds.
constexpr uint16_t fixed_info_size = 52;

// Rounds up to a multiple of 4: 14 becomes 16, and 16 stays 16.
std::size_t aligned(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

char ascii(unsigned unit) { return unit < 0x80 ? static_cast<char>(unit) : '?'; }

} // namespace

const VersionNode *VersionNode::child(const std::string &k) const {
    for (const VersionNode &c : children)
        if (c.key == k) return &c;
    return nullptr;
}

// Bytes are joined from the highest down, as the value is little-endian: BD 04 EF FE gives
// 0xFEEF04BD. Dividing the size, not multiplying the index, keeps a huge index from overflowing
// the check.
uint32_t VersionNode::dword(std::size_t index) const {
    if (index >= value.size() / 4) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | value[index * 4 + static_cast<std::size_t>(i)];
    return v;
}

std::string VersionNode::text() const {
    std::string s;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        const unsigned unit = value[i] | value[i + 1] << 8;
        if (unit == 0) break;
        s += ascii(unit);
    }
    return s;
}

// text() yields one character per UTF-16 unit, so twice its length is the byte offset of the first
// NUL. For "AB" the check starts at byte 4.
bool VersionNode::zero_after_text() const {
    for (std::size_t i = text().size() * 2; i < value.size(); ++i)
        if (value[i] != 0) return false;
    return true;
}

void VersionBlockReader::remark(const std::string &s) {
    if (problems_.size() < max_problems) problems_.push_back(s);
    else ++dropped_;
}

// The first problem is kept apart from the list, which may already be full of remarks when it
// occurs.
void VersionBlockReader::problem(const std::string &s) {
    if (structural_++ == 0) first_problem_ = s;
    remark(s);
}

// Reads little-endian and gives 0 outside the block. The first comparison has to come before the
// subtraction, which would wrap otherwise.
uint16_t VersionBlockReader::u16(std::size_t at) const {
    return at < b_.size() && b_.size() - at >= 2 ? static_cast<uint16_t>(b_[at] | b_[at + 1] << 8) : 0;
}

// Stops at the first non-zero byte, so one stretch of padding gives at most one remark. The second
// bound matters because an aligned offset can lie past the end of the block.
void VersionBlockReader::zeros(std::size_t from, std::size_t to, const std::string &where) {
    for (std::size_t i = from; i < to && i < b_.size(); ++i)
        if (b_[i] != 0) return remark(where + ": padding byte at " + std::to_string(i) + " is not zero");
}

// Meant for one call per reader, since the problem lists and counters are not reset.
VersionNode VersionBlockReader::read() {
    VersionNode root;
    if (b_.size() > UINT16_MAX) problem("block: " + std::to_string(b_.size()) + " bytes, more than a wLength can say");
    else if (node(0, b_.size(), "block", 0, root) && root.length != b_.size())
        remark("block: " + std::to_string(b_.size()) + " bytes, root wLength " + std::to_string(root.length));
    if (dropped_ != 0) problems_.push_back("and " + std::to_string(dropped_) + " more problems");
    return root;
}

// Reads the node at `at`, which must end by `limit`; false when it does
// not, and then its parent reads no further.
bool VersionBlockReader::node(std::size_t at, std::size_t limit, const std::string &parent, int depth,
                              VersionNode &n) {
    n.offset = at;
    const std::string where = parent + " > node at " + std::to_string(at);
    if (depth > max_depth) return problem(where + ": nested deeper than " + std::to_string(max_depth)), false;
    if (at % 4 != 0) remark(where + ": not on a 32-bit boundary");
    if (at > limit || limit - at < 6) return problem(where + ": no room for a node header"), false;
    n.length = u16(at);
    n.value_length = u16(at + 2);
    n.type = u16(at + 4);
    // The minimum of 6 also guarantees progress: a child of length 0 would keep the parent's loop
    // below at the same offset forever.
    if (n.length < 6 || n.length > limit - at)
        return problem(where + ": wLength " + std::to_string(n.length) + " runs outside its parent"), false;
    const std::size_t end = at + n.length;
    std::size_t p = at + 6;
    for (; p + 1 < end && u16(p) != 0; p += 2) n.key += ascii(u16(p));
    if (p + 1 >= end) return problem(where + ": key without NUL"), false;
    p += 2;
    const std::string here = parent + " > " + n.key;
    if (n.type > 1) remark(here + ": wType " + std::to_string(n.type));
    // Key "Var" takes bytes 6 to 11 of a node at 0 and its NUL ends at 14, so two padding bytes
    // follow and the value starts at 16.
    zeros(p, aligned(p), here);
    p = aligned(p);
    // A text value counts UTF-16 units, a binary one bytes.
    const std::size_t value_bytes = n.type == 1 ? n.value_length * std::size_t{2} : n.value_length;
    // Alignment may have moved `p` past `end`, so that is tested before `end - p` is computed.
    if (p > end || value_bytes > end - p) return problem(here + ": value runs past wLength"), false;
    n.value.assign(b_.begin() + static_cast<std::ptrdiff_t>(p), b_.begin() + static_cast<std::ptrdiff_t>(p + value_bytes));
    p += value_bytes;
    while (p < end) {
        zeros(p, aligned(p), here);
        p = aligned(p);
        // Only padding was left, so the node is still whole. Reading on would take the missing
        // child for a structural problem.
        if (p >= end) return remark(here + ": wLength counts trailing padding"), true;
        VersionNode c;
        const bool whole = node(p, end, here, depth + 1, c);
        // The child is kept even when it failed, so the tree shows how far the reading got.
        n.children.push_back(std::move(c));
        if (!whole) return false;
        // A child's length leaves out the padding after it; the next round of the loop skips that.
        p += n.children.back().length;
    }
    if (p != end) remark(here + ": children end at " + std::to_string(p) + ", wLength says " + std::to_string(end));
    return true;
}

std::optional<VersionInfo> read_version_info(std::span<const unsigned char> block, std::string &error) {
    VersionBlockReader reader(block);
    const VersionNode root = reader.read();
    if (!reader.sound()) {
        error = "damaged version block: " + reader.first_problem();
        return std::nullopt;
    }
    // The exact size check ensures that the thirteen dword calls below read real values and not
    // the 0 that stands for a missing one.
    if (root.key != "VS_VERSION_INFO" || root.value.size() != fixed_info_size || root.dword(0) != fixed_info_signature) {
        error = "not a VS_VERSION_INFO block";
        return std::nullopt;
    }
    VersionInfo info;
    info.size = block.size();
    info.remarks = reader.problems();
    for (std::size_t i = 0; i < 13; ++i) info.fixed[i] = root.dword(i);
    for (const VersionNode &section : root.children) {
        if (section.key == "StringFileInfo") {
            // Strings sit two levels down, and each keeps the key of its table, so equal keys from
            // different tables stay distinguishable.
            for (const VersionNode &table : section.children)
                for (const VersionNode &s : table.children)
                    info.strings.push_back({table.key, s.key, s.text(), s.value_length});
        } else if (section.key == "VarFileInfo") {
            // One value may list several translations: 8 bytes give two.
            for (const VersionNode &var : section.children)
                for (std::size_t i = 0; i < var.value.size() / 4; ++i) info.translations.push_back(var.dword(i));
        }
    }
    return info;
}

} // namespace binfmt
