#include "qzcc/table_writer.h"

#include <cstdio>
#include <map>

#include "qzlex731.h"
#include "common/text_escape.h"

namespace qzcc {
namespace {

// A C++ string literal for arbitrary bytes; non-ASCII bytes as three-digit
// octal escapes, which cannot run into the next character. Appended to
// `out` as it is made, so that a long text is never held twice.
bool plain(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '?' && c != '"' && c != '\\'; }

// Collects the source a block at a time for the sink.
class Blocks {
public:
    explicit Blocks(const std::function<void(std::string_view)> &sink) : sink_(sink) { out_.reserve(block * 2); }
    ~Blocks() { flush(); }
    Blocks(const Blocks &) = delete;
    Blocks &operator=(const Blocks &) = delete;

    Blocks &operator+=(std::string_view s) {
        out_ += s;
        if (out_.size() >= block) flush();
        return *this;
    }
    Blocks &operator+=(char c) { return *this += std::string_view(&c, 1); }
    void flush() {
        if (!out_.empty()) sink_(out_);
        out_.clear();
    }

private:
    static constexpr std::size_t block = 1 << 16;
    const std::function<void(std::string_view)> &sink_;
    std::string out_;
};

void append_literal(Blocks &out, const std::string &text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (plain(c)) {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        }
    }
    out += '"';
}

} // namespace

std::string render_tables(const Edition &edition, const std::string &provenance) {
    std::string all;
    render_tables(edition, provenance, [&](std::string_view block) { all += block; });
    return all;
}

void render_tables(const Edition &edition, const std::string &provenance,
                   const std::function<void(std::string_view)> &sink) {
    Blocks out(sink);
    out += std::string(table_source_marker) + common::escape_bytes(provenance) + ". Do not edit.\n";
    out += "#include \"catalog_tables.h\"\n\nnamespace qzlex {\nnamespace {\n\n";
    for (const EditionText &t : edition.texts) {
        out += "constexpr char text_" + std::to_string(t.set) + "_" + std::to_string(t.key) + "[] = ";
        append_literal(out, t.text);
        out += ";\n";
    }
    out += "\n} // namespace\n\nconstinit const CatalogEntry catalog_entries[] = {\n";
    std::map<int, std::pair<int, int>> runs; // set -> first row, count
    int row = 0;
    for (const EditionText &t : edition.texts) {
        auto [it, fresh] = runs.emplace(t.set, std::make_pair(row, 0));
        ++it->second.second;
        out += "    {" + std::to_string(t.set) + ", " + std::to_string(t.key) + ", 0, text_" +
               std::to_string(t.set) + "_" + std::to_string(t.key) + "},\n";
        ++row;
    }
    out += "    {0, 0, 0, nullptr}, // closing row, never read\n};\n\n";
    out += "constinit const SetDirectory set_directory = {\n";
    for (int part = 0; part < 2; ++part) {
        out += part == 0 ? "    { // first_row\n" : "    { // row_count\n";
        for (int set = 0; set < SET_DIRECTORY_SLOTS; ++set) {
            if (set % 16 == 0) out += "       ";
            auto it = runs.find(set);
            const int value = it == runs.end() ? (part == 0 ? -1 : 0)
                                               : (part == 0 ? it->second.first : it->second.second);
            out += " " + std::to_string(value) + ",";
            if (set % 16 == 15 || set + 1 == SET_DIRECTORY_SLOTS) out += "\n";
        }
        out += "    },\n";
    }
    out += "};\n\n} // namespace qzlex\n";
}

} // namespace qzcc
