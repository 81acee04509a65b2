/*
 * Parses a version block, a tree of length-prefixed nodes, into a flat record. Walker decodes one
 * node at a time and steps through a parent's children, while the reader checks the root, copies
 * its fixed fields and descends into the string and translation sections. A malformed node at any
 * level stops the whole walk, and no partial result is returned.
 */
#include "version_info.h"

namespace qzcat {
namespace {

// Offsets count from the start of the block, not from the parent.
struct Node {
    std::size_t start = 0, end = 0, value = 0, children = 0;
    uint16_t value_length = 0, type = 0;
    std::string key;
};

class Walker {
public:
    explicit Walker(const std::vector<unsigned char> &b) : b_(b) {}

    bool node(std::size_t at, std::size_t limit, Node &n) {
        if (at + 6 > limit) return false;
        n.start = at;
        n.end = at + u16(at);
        n.value_length = u16(at + 2);
        n.type = u16(at + 4);
        // The lower bound also guarantees progress: a node shorter than its own 6-byte header,
        // such as length 0, would keep each_child on the same spot.
        if (n.end > limit || n.end < at + 6) return false;
        std::size_t p = at + 6;
        for (; p + 2 <= n.end && u16(p) != 0; p += 2) {
            const uint16_t unit = u16(p);
            // Units outside ASCII become '?', which is enough to compare the known keys.
            n.key += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        if (p + 2 > n.end) return false;
        // For the root key of 15 letters, the terminator ends at 38, so the value starts at 40;
        // with 52 bytes of value the children start at 92.
        n.value = align(p + 2);
        // Type 1 marks text, whose length counts UTF-16 units: 5 means 10 bytes there, but 5 bytes
        // for other types.
        const std::size_t bytes = n.type == 1 ? std::size_t{n.value_length} * 2 : n.value_length;
        if (n.value + bytes > n.end) return false;
        n.children = align(n.value + bytes);
        return true;
    }
    // The children of `parent`, each found after the one before.
    template <typename Visit> bool each_child(const Node &parent, Visit visit) {
        for (std::size_t p = parent.children; p < parent.end; ) {
            Node c;
            if (!node(p, parent.end, c) || !visit(c)) return false;
            p = align(c.end);
        }
        return true;
    }
    uint16_t u16(std::size_t at) const { return static_cast<uint16_t>(b_[at] | b_[at + 1] << 8); }
    uint32_t u32(std::size_t at) const { return u16(at) | uint32_t{u16(at + 2)} << 16; }
    std::string text(const Node &n) const {
        std::string s;
        for (std::size_t i = 0; i < n.value_length; ++i) {
            const uint16_t unit = u16(n.value + 2 * i);
            // Stops at the first zero unit, so padding in a wider slot is dropped; the caller
            // keeps the full width separately.
            if (unit == 0) break;
            s += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return s;
    }

private:
    const std::vector<unsigned char> &b_;
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays.
    static std::size_t align(std::size_t at) { return (at + 3) & ~std::size_t{3}; }
};

} // namespace

std::optional<VersionInfo> read_version_info(const std::vector<unsigned char> &block,
                                             std::string &error) {
    Walker w(block);
    Node root;
    // The value is read only after node() has accepted the root, and 52 bytes are exactly the 13
    // fields copied below.
    if (!w.node(0, block.size(), root) || root.key != "VS_VERSION_INFO" || root.value_length != 52 ||
        w.u32(root.value) != 0xFEEF04BD) {
        error = "not a version block";
        return std::nullopt;
    }
    VersionInfo info;
    info.size = block.size();
    for (std::size_t i = 0; i < 13; ++i) info.fixed[i] = w.u32(root.value + 4 * i);
    const bool ok = w.each_child(root, [&](const Node &section) {
        if (section.key == "StringFileInfo")
            return w.each_child(section, [&](const Node &table) {
                return w.each_child(table, [&](const Node &s) {
                    info.strings.push_back({table.key, s.key, w.text(s), s.value_length});
                    return true;
                });
            });
        if (section.key == "VarFileInfo")
            return w.each_child(section, [&](const Node &var) {
                // Takes one translation per 4 bytes; a shorter remainder is ignored.
                for (std::size_t i = 0; i + 4 <= var.value_length; i += 4)
                    info.translations.push_back(w.u32(var.value + i));
                return true;
            });
        // Sections with other keys are skipped, not treated as errors.
        return true;
    });
    if (!ok) {
        error = "a node of the version block runs outside its parent";
        return std::nullopt;
    }
    return info;
}

} // namespace qzcat
