#include "rules/report_alignment.h"

#include <map>
#include <optional>
#include <vector>

#include "notation/directives.h"
#include "common/utf8.h"

namespace qzcc {
namespace {

struct Range {
    char32_t first, last;
};

// Combining marks and zero-width format characters.
constexpr Range zero_width[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0x302A, 0x302D}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian Wide and Fullwidth: Hangul jamo and syllables, the CJK
// radicals, symbols and punctuation, kana, Bopomofo, the ideographs and
// their extensions, Yi, the CJK compatibility and vertical forms, and the
// fullwidth forms. Emoji are left at one column: no edition may hold them.
constexpr Range wide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <std::size_t N>
bool in(const Range (&table)[N], char32_t c) {
    std::size_t lo = 0, hi = N;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (c < table[mid].first) hi = mid;
        else if (c > table[mid].last) lo = mid + 1;
        else return true;
    }
    return false;
}

// The column (from 0) at which each line of a report starts its value: its
// first argument, where a label stands before it on the line. Lines are
// split at %n; directives that print nothing of their own count no column.
// Empty when the text is not valid UTF-8 (reported elsewhere).
std::vector<std::optional<int>> value_columns(const std::string &text) {
    std::vector<std::optional<int>> lines(1);
    if (common::find_invalid_utf8(text)) return {};
    const std::vector<Directive> directives = parse_directives(text).directives;
    std::size_t next = 0; // the next directive
    int column = 0;
    bool labelled = false, value_seen = false;
    common::for_each_code_point(text, [&](const common::CodePoint &cp) {
        if (next < directives.size() && cp.offset > directives[next].offset) {
            if (cp.offset < directives[next].offset + directives[next].length) return true; // inside it
            ++next;
        }
        if (next < directives.size() && cp.offset == directives[next].offset) {
            const Directive &d = directives[next];
            if (d.kind == Directive::Kind::line_break) {
                lines.emplace_back();
                column = 0;
                labelled = value_seen = false;
            } else if (d.kind == Directive::Kind::argument && !value_seen) {
                value_seen = true;
                if (labelled) lines.back() = column;
            }
            return true;
        }
        if (cp.value != ' ') labelled = true;
        column += display_width(cp.value);
        return true;
    });
    return lines;
}

std::string join_numbers(const std::vector<int> &numbers) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i != 0) out += i + 1 == numbers.size() ? " and " : ", ";
        out += std::to_string(numbers[i]);
    }
    return out;
}

} // namespace

int display_width(char32_t c) {
    if (in(zero_width, c)) return 0;
    return in(wide, c) ? 2 : 1;
}

void check_report_alignment(const std::string &locale, int key, const std::string &english,
                            const std::string &text, const std::string &path, std::size_t line,
                            Diagnostics &diags) {
    const std::vector<std::optional<int>> en = value_columns(english);
    // A line-break count that differs is an error of its own; the lines of a
    // text are only looked at when they are the English text's.
    if (parse_directives(text).count(Directive::Kind::line_break) + 1 != static_cast<int>(en.size())) return;
    const std::vector<std::optional<int>> tr = value_columns(text);
    if (tr.size() != en.size()) return; // a line-break count that differs is an error of its own
    std::map<int, std::vector<int>> aligned; // English column -> its report lines, from 0
    for (std::size_t i = 0; i < en.size(); ++i)
        if (en[i]) aligned[*en[i]].push_back(static_cast<int>(i));
    for (const auto &[english_column, group] : aligned) {
        if (group.size() < 2) continue;
        std::vector<int> line_numbers;
        std::string found;
        bool lined_up = true;
        for (int i : group) {
            line_numbers.push_back(i + 1);
            if (!found.empty()) found += ", ";
            found += "line " + std::to_string(i + 1);
            found += tr[i] ? " at column " + std::to_string(*tr[i] + 1) : " has no label before its value";
            if (!tr[i] || *tr[i] != *tr[group.front()]) lined_up = false;
        }
        if (lined_up) continue;
        diags.warning(path, line,
                      locale + " key " + std::to_string(key) + ": the values of report lines " +
                          join_numbers(line_numbers) + " no longer line up: " + found +
                          " (the English starts them all at column " + std::to_string(english_column + 1) +
                          "; a wide character takes two columns); pad the shorter labels with blanks");
    }
}

} // namespace qzcc
