#include "qzcc/table_writer.h"

#include <cstdio>
#include <map>

#include "qzlex731.h"
#include "common/text_escape.h"

namespace qzcc {
namespace {

// A C++ string literal for arbitrary bytes; non-ASCII bytes as three-digit
// octal escapes, which cannot run into the next character.
std::string literal(const std::string &text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        }
    }
    return out + "\"";
}

} // namespace

std::string render_tables(const Edition &edition, const std::string &provenance) {
    std::string out;
    out += std::string(table_source_marker) + common::escape_bytes(provenance) + ". Do not edit.\n";
    out += "#include \"catalog_tables.h\"\n\nnamespace qzlex {\nnamespace {\n\n";
    for (const EditionText &t : edition.texts)
        out += "constexpr char text_" + std::to_string(t.set) + "_" + std::to_string(t.key) +
               "[] = " + literal(t.text) + ";\n";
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
    return out;
}

} // namespace qzcc
