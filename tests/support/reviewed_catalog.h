// A real catalog with its fuzzy entries reviewed away, for the tests that
// splice a change into one. After an English text changes, msgmerge leaves
// the entry fuzzy (with "#|" lines of the old text under --previous) and the
// build uses the English text for it; here such an entry becomes an
// untranslated one (no flag, no "#|" lines, an empty msgstr), which builds
// to the same tables. So a test finds every entry in its plain layout
// whatever state the translators' last msgmerge left the catalog in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_host {

namespace reviewed_detail {

inline bool has_fuzzy_flag(std::string_view line) {
    if (!line.starts_with("#,")) return false;
    for (std::size_t at = line.find("fuzzy"); at != std::string_view::npos; at = line.find("fuzzy", at + 1)) {
        const bool starts = line[at - 1] == ',' || line[at - 1] == ' ';
        const std::size_t after = at + 5;
        if (starts && (after == line.size() || line[after] == ',' || line[after] == ' ' || line[after] == '\n'))
            return true;
    }
    return false;
}

// The "#," line without its fuzzy flag, or "" when no flag is left.
inline std::string without_fuzzy_flag(std::string_view line) {
    std::string kept;
    std::size_t pos = 2;
    while (pos < line.size()) {
        std::size_t end = line.find(',', pos);
        if (end == std::string_view::npos) end = line.size();
        std::string_view flag = line.substr(pos, end - pos);
        while (!flag.empty() && (flag.front() == ' ')) flag.remove_prefix(1);
        while (!flag.empty() && (flag.back() == ' ' || flag.back() == '\n')) flag.remove_suffix(1);
        if (!flag.empty() && flag != "fuzzy") kept += (kept.empty() ? "#, " : ", ") + std::string(flag);
        pos = end + 1;
    }
    return kept.empty() ? kept : kept + "\n";
}

// One entry (its lines, each with its LF).
inline std::string reviewed_entry(const std::vector<std::string_view> &lines) {
    bool fuzzy = false, keyed = false;
    for (std::string_view l : lines) {
        fuzzy = fuzzy || has_fuzzy_flag(l);
        keyed = keyed || l.starts_with("msgctxt ");
    }
    std::string out;
    if (!fuzzy || !keyed) {
        for (std::string_view l : lines) out += l;
        return out;
    }
    bool in_msgstr = false;
    for (std::string_view l : lines) {
        if (in_msgstr && l.starts_with("\"")) continue;
        in_msgstr = false;
        if (l.starts_with("#|")) continue;
        if (has_fuzzy_flag(l)) {
            out += without_fuzzy_flag(l);
        } else if (l.starts_with("msgstr ")) {
            out += "msgstr \"\"\n";
            in_msgstr = true;
        } else {
            out += l;
        }
    }
    return out;
}

} // namespace reviewed_detail

inline std::string without_fuzzy_entries(const std::string &po) {
    std::string out;
    std::vector<std::string_view> entry;
    const std::string_view text(po);
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        if (line == "\n") {
            out += reviewed_detail::reviewed_entry(entry) + "\n";
            entry.clear();
        } else {
            entry.push_back(line);
        }
    }
    return out + reviewed_detail::reviewed_entry(entry);
}

} // namespace testing_host
