/*
 * Turns the edition table into EditionProfile values and answers which characters an edition may
 * use. read_profiles goes through the table line by line, splits each line at '|' into six columns
 * and fills one profile from them. A problem it reports does not stop the reading, so a profile
 * may be returned although part of its line was rejected; callers have to look at the Diagnostics
 * as well. find_profile then picks a profile by locale, and the two member functions work only
 * from the filled sets and script flags.
 */
#include "edition_profile.h"

#include <fstream>
#include <sstream>

#include "utf8.h"

namespace qzcc {
namespace {

bool is_hiragana(char32_t c) { return (c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E; }
bool is_cjk(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}
bool is_hangul(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

// A separator at the very end adds no empty part: "a|b|" gives two parts, not three. The caller
// has to fix the size of the result before it indexes columns.
std::vector<std::string> split(const std::string &s, char by) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, by)) out.push_back(part);
    return out;
}

std::vector<std::string> words(const std::string &s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string trim(const std::string &s) {
    std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

bool is_katakana(char32_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || c == 0x30FD || c == 0x30FE; }

// ASCII passes whatever the profile holds. U+30FC, the prolonged sound mark, is katakana to
// is_katakana but is left out here, so the katakana flag alone does not admit it; the edition must
// list it among its letters or punctuation.
bool EditionProfile::allows(char32_t c) const {
    if (c < 0x80) return true;
    if (letters.count(c) || punctuation.count(c)) return true;
    return (hiragana && is_hiragana(c)) || (katakana && is_katakana(c) && c != 0x30FC) ||
           (cjk && is_cjk(c)) || (hangul && is_hangul(c));
}

// The scripts come first, then the single characters in code point order, since both sets are
// sorted. "none" means nothing beyond ASCII.
std::string EditionProfile::allowed_description() const {
    std::string out;
    auto add = [&](const std::string &s) { out += (out.empty() ? "" : ", ") + s; };
    if (hiragana) add("hiragana");
    if (katakana) add("katakana");
    if (cjk) add("CJK ideographs");
    if (hangul) add("Hangul syllables");
    for (char32_t c : letters) add(encode_utf8(c));
    for (char32_t c : punctuation) add(code_point_name(c) + " " + encode_utf8(c));
    return out.empty() ? "none" : out;
}

std::vector<EditionProfile> read_profiles(const std::string &path, Diagnostics &diags) {
    std::vector<EditionProfile> out;
    std::ifstream in(path);
    if (!in) {
        diags.error(path, 0, "cannot read the edition table");
        return out;
    }
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before the skip below, so that blank and comment lines keep the reported numbers
        // in step with the file.
        ++number;
        if (trim(line).empty() || trim(line)[0] == '#') continue;
        std::vector<std::string> cols = split(line, '|');
        // Makes cols[0] to cols[5] valid for every line; columns left out at the end become empty
        // strings and so give empty sets.
        cols.resize(6);
        EditionProfile p;
        p.locale = trim(cols[0]);
        p.language = trim(cols[1]);
        auto bad = [&](const std::string &what) { diags.error(path, number, what); };
        if (p.locale.size() != 2 || p.locale[0] < 'a' || p.locale[0] > 'z' || p.locale[1] < 'a' ||
            p.locale[1] > 'z')
            bad("the locale is two lower-case letters, found \"" + p.locale + "\"");
        // A word is either a hexadecimal code point or the character itself in UTF-8: "U+00E4" and
        // "ä" both add 0xE4. A word of two or more characters is reported and adds nothing.
        auto code_point = [&](const std::string &w, std::set<char32_t> &into) {
            if (w.rfind("U+", 0) == 0) {
                into.insert(static_cast<char32_t>(std::stoul(w.substr(2), nullptr, 16)));
                return;
            }
            Utf8Result r = decode_utf8(w);
            if (r.bad_offset || r.code_points.size() != 1) bad("not one character: \"" + w + "\"");
            else into.insert(r.code_points[0].value);
        };
        for (const std::string &w : words(cols[2])) {
            if (w == "hiragana") p.hiragana = true;
            else if (w == "katakana") p.katakana = true;
            else if (w == "cjk") p.cjk = true;
            else if (w == "hangul") p.hangul = true;
            else code_point(w, p.letters);
        }
        for (const std::string &w : words(cols[3])) code_point(w, p.punctuation);
        auto keys = [&](const std::vector<std::string> &ws, std::size_t from, std::set<int> &into) {
            for (std::size_t i = from; i < ws.size(); ++i) {
                if (ws[i].find_first_not_of("0123456789") != std::string::npos || ws[i].empty()) {
                    bad("not a key: \"" + ws[i] + "\"");
                    continue;
                }
                into.insert(std::stoi(ws[i]));
            }
        };
        keys(words(cols[4]), 0, p.break_keys);
        std::vector<std::string> ex = words(cols[5]);
        for (std::size_t i = 0; i < ex.size();) {
            std::size_t j = i + 1;
            while (j < ex.size() && ex[j].find_first_not_of("0123456789") == std::string::npos) ++j;
            std::vector<std::string> run(ex.begin() + static_cast<long>(i), ex.begin() + static_cast<long>(j));
            if (ex[i] == "single-line") keys(run, 1, p.single_line);
            else if (ex[i] == "translated-options") keys(run, 1, p.translated_options);
            else if (ex[i] == "katakana-breaks") keys(run, 1, p.katakana_breaks);
            else bad("unknown exception \"" + ex[i] + "\"");
            i = j;
        }
        // Must run before the push, or the profile would match itself. A repeated locale is still
        // added, and find_profile returns the earlier one.
        for (const EditionProfile &q : out)
            if (q.locale == p.locale) bad("edition " + p.locale + " listed twice");
        out.push_back(std::move(p));
    }
    return out;
}

// The pointer leads into `profiles`, so it holds only while that vector lives and is not changed.
// Null is the only sign of an absent locale here, as no Diagnostics is passed in.
const EditionProfile *find_profile(const std::vector<EditionProfile> &profiles,
                                   const std::string &locale) {
    for (const EditionProfile &p : profiles)
        if (p.locale == locale) return &p;
    return nullptr;
}

} // namespace qzcc
