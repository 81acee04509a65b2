// A strict reader of VS_VERSION_INFO blocks, written for the tests on its
// own: it knows the Windows rules, not the generator. Every node must start
// on a 32-bit boundary, hold a NUL-terminated UTF-16LE key, pad with zeros,
// and end exactly where its wLength says, its own trailing padding left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace version_block {

struct Node {
    std::size_t offset = 0; // from the start of the block
    uint16_t length = 0, value_length = 0, type = 0;
    std::string key;                  // ASCII of the UTF-16 key
    std::vector<unsigned char> value; // value_length bytes (type 0) or units * 2 (type 1)
    std::vector<Node> children;

    const Node *child(const std::string &k) const {
        for (const Node &c : children)
            if (c.key == k) return &c;
        return nullptr;
    }
    uint32_t dword(std::size_t index) const {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | value.at(index * 4 + static_cast<std::size_t>(i));
        return v;
    }
    // A String's value up to its first NUL, and the units after it.
    std::string text() const {
        std::string s;
        for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
            const unsigned unit = value[i] | value[i + 1] << 8;
            if (unit == 0) break;
            s += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return s;
    }
    bool zero_after_text() const {
        for (std::size_t i = text().size() * 2; i < value.size(); ++i)
            if (value[i] != 0) return false;
        return true;
    }
};

class Reader {
public:
    explicit Reader(const std::vector<unsigned char> &bytes) : b_(bytes) {}

    // The root node; problems() lists every rule broken on the way.
    Node read() {
        Node root = node(0, b_.size(), "block");
        if (root.length != b_.size())
            problem("block: " + std::to_string(b_.size()) + " bytes, root wLength " +
                    std::to_string(root.length));
        return root;
    }
    const std::vector<std::string> &problems() const { return problems_; }

private:
    const std::vector<unsigned char> &b_;
    std::vector<std::string> problems_;

    void problem(const std::string &s) { problems_.push_back(s); }
    uint16_t u16(std::size_t at) const { return at + 1 < b_.size() ? uint16_t(b_[at] | b_[at + 1] << 8) : 0; }
    static std::size_t aligned(std::size_t at) { return (at + 3) & ~std::size_t{3}; }
    void zeros(std::size_t from, std::size_t to, const std::string &where) {
        for (std::size_t i = from; i < to && i < b_.size(); ++i)
            if (b_[i] != 0) return problem(where + ": padding byte at " + std::to_string(i) + " is not zero");
    }

    Node node(std::size_t at, std::size_t limit, const std::string &parent) {
        Node n;
        n.offset = at;
        const std::string where = parent + " > node at " + std::to_string(at);
        if (at % 4 != 0) problem(where + ": not on a 32-bit boundary");
        n.length = u16(at);
        n.value_length = u16(at + 2);
        n.type = u16(at + 4);
        const std::size_t end = at + n.length;
        if (n.length < 6 || end > limit) {
            problem(where + ": wLength " + std::to_string(n.length) + " runs outside its parent");
            return n;
        }
        std::size_t p = at + 6;
        for (; p + 1 < end && u16(p) != 0; p += 2) n.key += static_cast<char>(u16(p));
        if (p + 1 >= end) return problem(where + ": key without NUL"), n;
        p += 2;
        const std::string here = parent + " > " + n.key;
        if (n.type > 1) problem(here + ": wType " + std::to_string(n.type));
        zeros(p, aligned(p), here);
        p = aligned(p);
        const std::size_t value_bytes = n.type == 1 ? n.value_length * 2u : n.value_length;
        if (p + value_bytes > end) return problem(here + ": value runs past wLength"), n;
        n.value.assign(b_.begin() + static_cast<std::ptrdiff_t>(p),
                       b_.begin() + static_cast<std::ptrdiff_t>(p + value_bytes));
        p += value_bytes;
        while (p < end) {
            zeros(p, aligned(p), here);
            p = aligned(p);
            if (p >= end) return problem(here + ": wLength counts trailing padding"), n;
            n.children.push_back(node(p, end, here));
            if (n.children.back().length == 0) return n;
            p += n.children.back().length;
        }
        if (p != end) problem(here + ": children end at " + std::to_string(p) + ", wLength says " + std::to_string(end));
        return n;
    }
};

} // namespace version_block
