/*
 * Builds the sorted table of English texts from a parsed PO file and checks each text against the
 * rules the editions rely on. load_master reads the file and hands it to master_from_po, which
 * takes set and key from msgctxt through parse_context, drops entries it cannot place, and passes
 * each remaining msgid to check_master_text. Entries are sorted only after all have been
 * collected, and Master::find depends on that order. Problems go to Diagnostics while the work
 * goes on, so a returned Master may still hold texts that failed a check.
 */
#include "master.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "directives.h"
#include "po_file.h"
#include "utf8.h"

namespace qzcc {
namespace {

// Outside fixture mode an entry must lie in this set and key range, and every key of the range
// must be present. Changing a bound changes both the range check and the search for missing keys
// in master_from_po.
constexpr int master_set = 1090;
constexpr int first_key = 1;
constexpr int last_key = 167;
constexpr int max_argument_number = 99; // two digits after the '#'

std::string byte_name(unsigned char b) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", b);
    return buffer;
}

} // namespace

// Binary search, valid only while `entries` is sorted by set and then key, as master_from_po
// leaves it. lower_bound gives the first entry not below the wanted pair, which may be a different
// one, hence the comparison before it is returned. The pointer is good until `entries` changes.
const MasterEntry *Master::find(int set, int key) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), std::make_pair(set, key),
                               [](const MasterEntry &e, const std::pair<int, int> &k) {
                                   return std::make_pair(e.set, e.key) < k;
                               });
    return it != entries.end() && it->set == set && it->key == key ? &*it : nullptr;
}

// Accepts only the plain form: "1090:12" gives 1090 and 12, while "1090:", ":12", "1090:012" and
// "1090:1:2" fail. On failure `set` may already have been written, so the outputs count only when
// the result is true.
bool parse_context(const std::string &msgctxt, int &set, int &key) {
    std::size_t colon = msgctxt.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= msgctxt.size()) return false;
    auto number = [](const std::string &s, int &out) {
        // At most five digits, so the value is 99999 at most and std::stoi cannot overflow.
        // Neither part can be empty here, because the colon test above has ruled that out.
        if (s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        if (s.size() > 1 && s[0] == '0') return false;
        out = std::stoi(s);
        return true;
    };
    return number(msgctxt.substr(0, colon), set) && number(msgctxt.substr(colon + 1), key);
}

// Empty text and invalid UTF-8 end the check at once, since the later steps need a first character
// and whole sequences. Everything else is collected, so one text can yield several messages.
// Offsets count from 0 in the code and from 1 in the messages.
void check_master_text(const std::string &path, std::size_t line, int key,
                       const std::string &text, const MasterOptions &options,
                       Diagnostics &diags) {
    const std::string where = "key " + std::to_string(key) + ": ";
    if (text.empty()) {
        if (!options.fixture) diags.error(path, line, where + "empty text; every key needs one");
        return;
    }
    const Utf8Result utf8 = decode_utf8(text);
    if (utf8.bad_offset) {
        diags.error(path, line,
                    where + "invalid UTF-8 at byte " + std::to_string(*utf8.bad_offset + 1) +
                        "; the English texts are printable ASCII");
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // char may be signed; without the cast, bytes from 0x80 up could be negative and land in
        // the control character branch.
        const auto b = static_cast<unsigned char>(text[i]);
        const std::string at = " at byte " + std::to_string(i + 1);
        if (b < 0x20 || b == 0x7F) {
            diags.error(path, line,
                        where + "control character " + byte_name(b) + at +
                            "; a line break is written %n");
        } else if (b >= 0x80) {
            diags.error(path, line,
                        where + "non-ASCII character" + at + "; the English texts are printable ASCII");
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
        } else if (b == '"' || b == '\\' || b == '|') {
            diags.error(path, line,
                        where + "'" + static_cast<char>(b) + "'" + at + " is not allowed in a text");
        }
    }
    if (text.front() == ' ' || text.back() == ' ')
        diags.error(path, line, where + "the text begins or ends with a blank");
    const ParsedText parsed = parse_directives(text);
    for (const DirectiveProblem &p : parsed.problems)
        diags.error(path, line, where + p.message + " (byte " + std::to_string(p.offset + 1) + ")");
    for (const Directive &d : parsed.directives) {
        if (!is_master_form(d))
            diags.error(path, line,
                        where + "'" + text.substr(d.offset, d.length) + "' at byte " +
                            std::to_string(d.offset + 1) +
                            " is not one of the directive forms of the English texts");
        if (d.kind == Directive::Kind::class_prefix && d.offset != 0)
            diags.error(path, line, where + "a class prefix stands only at the very start");
        // Editions are held to "%1 "; the English text must give them one.
        if (d.kind == Directive::Kind::bare_one && text.compare(d.offset, 3, "%1 ") != 0)
            diags.error(path, line,
                        where + "the bare %1 at byte " + std::to_string(d.offset + 1) +
                            " must be followed by a blank, as the editions hold it");
    }
    // An edition that keeps the English words numbers every argument of a
    // text of two or more argument directives, so each must have a
    // numbered form.
    const std::vector<Directive> arguments = parsed.arguments();
    // The two checks below concern numbered forms only, so a text with a single argument directive
    // is exempt from them.
    if (arguments.size() < 2) return;
    if (parsed.argument_count() > max_argument_number)
        diags.error(path, line,
                    where + "takes " + std::to_string(parsed.argument_count()) +
                        " arguments; numbered forms count them only to " +
                        std::to_string(max_argument_number));
    for (const Directive &d : arguments)
        if (d.star() && d.body != "@*")
            diags.error(path, line,
                        where + "'%*s' at byte " + std::to_string(d.offset + 1) +
                            " has no numbered form; it stands only in a text of one argument directive");
}

Master load_master(const std::string &path, const MasterOptions &options, Diagnostics &diags) {
    return master_from_po(read_po(path, diags), options, diags);
}

// An entry with a bad msgctxt, a key out of range or a pair already seen is reported and left out.
// An entry that fails only the text checks stays in the result, so its key does not also count as
// missing.
Master master_from_po(const PoFile &po, const MasterOptions &options, Diagnostics &diags) {
    Master master;
    master.path = po.path;
    const std::string &path = po.path;
    if (po.has_header) {
        const std::string type = header_field(po.header, "Content-Type");
        if (type.find("charset=UTF-8") == std::string::npos)
            diags.error(path, po.header_line, "the header must declare charset=UTF-8");
    }
    // Maps each accepted pair to the line of its first definition. emplace leaves an existing
    // element alone, so a third definition still points back to the first, and the pairs in
    // master.entries stay unique.
    std::map<std::pair<int, int>, std::size_t> seen;
    for (const PoEntry &e : po.entries) {
        int set = 0, key = 0;
        if (!e.has_msgctxt || !parse_context(e.msgctxt, set, key)) {
            diags.error(path, e.line, "msgctxt must name the set and key as \"SET:KEY\", found \"" +
                                          e.msgctxt + "\"");
            continue;
        }
        const std::string where = "key " + std::to_string(key) + ": ";
        if (options.fixture ? (set > 1090 || key > 32767)
                            : (set != master_set || key < first_key || key > last_key)) {
            diags.error(path, e.line,
                        where + "outside the set (set " + std::to_string(master_set) + ", keys " +
                            std::to_string(first_key) + " to " + std::to_string(last_key) + ")");
            continue;
        }
        auto [it, inserted] = seen.emplace(std::make_pair(set, key), e.line);
        if (!inserted) {
            diags.error(path, e.line,
                        where + "defined twice; first at line " + std::to_string(it->second));
            continue;
        }
        if (!e.msgstr.empty())
            diags.error(path, e.msgstr_line, where + "the master's msgstr stays empty");
        check_master_text(path, e.line, key, e.msgid, options, diags);
        master.entries.push_back({set, key, e.msgid, e.line});
    }
    std::sort(master.entries.begin(), master.entries.end(),
              [](const MasterEntry &a, const MasterEntry &b) {
                  return std::make_pair(a.set, a.key) < std::make_pair(b.set, b.key);
              });
    if (!options.fixture) {
        std::size_t last_line = po.entries.empty() ? 1 : po.entries.back().line;
        for (int key = first_key; key <= last_key; ++key)
            if (!seen.count({master_set, key}))
                diags.error(path, last_line, "key " + std::to_string(key) + ": missing from the master");
    }
    return master;
}

} // namespace qzcc
