/*
 * Turns a parsed PO file into a sorted table of English texts and reports what breaks the master's
 * rules. load_master reads the file and hands it to master_from_po, which checks the header, then
 * each entry's msgctxt, number range, uniqueness and msgstr before its text goes to
 * check_master_text. An entry that fails one of the first three entry checks is reported and left
 * out, while one with a faulty text or a filled msgstr is reported but kept. The sort comes after
 * the loop, and Master::find depends on it, since it searches by bisection.
 */
#include "rules/master.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "notation/directives.h"
#include "rules/po_file.h"
#include "rules/po_header.h"
#include "qzlex731.h"
#include "common/text_escape.h"
#include "common/utf8.h"

namespace qzcc {
namespace {

constexpr int max_argument_number = 99; // two digits after the '#'
constexpr int max_fixture_key = 32767;  // the tables' key is 16 bits

// A set or key number: decimal digits, no sign, no leading zero, in range.
bool parse_number(std::string_view s, int max, int &out) {
    // Five digits give at most 99999, which an int holds, so the conversion below cannot overflow.
    // The digit test also keeps out the minus sign that from_chars would accept.
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
    // One spelling per number: "0" passes and "026" does not, so "1090:026" cannot name the same
    // key as "1090:26".
    if (s.size() > 1 && s[0] == '0') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out <= max;
}

} // namespace

const MasterEntry *Master::find(int set, int key) const {
    // lower_bound gives the first entry not below (set, key), which is the next larger one when
    // the key is absent; hence the test for equality before its address is returned. The pointer
    // holds only until entries is changed.
    auto it = std::lower_bound(entries.begin(), entries.end(), std::make_pair(set, key),
                               [](const MasterEntry &e, const std::pair<int, int> &k) {
                                   return std::make_pair(e.set, e.key) < k;
                               });
    return it != entries.end() && it->set == set && it->key == key ? &*it : nullptr;
}

std::optional<int> parse_message_key(std::string_view argument, std::string &problem) {
    int key = 0;
    const auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), key);
    // from_chars stops at the first character that is no digit, so the test of `end` is what
    // refuses "26x". Leading zeros are accepted here, unlike in parse_context: "026" gives 26.
    if (!argument.empty() && ec == std::errc() && end == argument.data() + argument.size() && key >= FIRST_MESSAGE_KEY &&
        key <= LAST_MESSAGE_KEY)
        return key;
    problem = "a key is a number from " + std::to_string(FIRST_MESSAGE_KEY) + " to " + std::to_string(LAST_MESSAGE_KEY) +
              ", found '" + common::escape_bytes(argument) + "'";
    return std::nullopt;
}

bool parse_context(std::string_view msgctxt, int &set, int &key) {
    // The split is at the first colon, so a second one falls into the key part and is refused
    // there as no digit: "1090:26:1" gives false. `set` may already be written when the key part
    // fails.
    const std::size_t colon = msgctxt.find(':');
    if (colon == std::string_view::npos) return false;
    return parse_number(msgctxt.substr(0, colon), 99999, set) && parse_number(msgctxt.substr(colon + 1), 99999, key);
}

void check_master_text(const std::string &path, std::size_t line, int key,
                       std::string_view text, const MasterOptions &options,
                       Diagnostics &diags, const PoString *source) {
    const std::string where = "key " + std::to_string(key) + ": ";
    // Offsets count bytes of the decoded text; PoString::at reads the strings in the file again to
    // find what wrote that byte. Without a source only the line is known and the column stays 0.
    auto at = [&](std::size_t offset) { return source != nullptr ? source->at(offset) : Location{line, 0}; };
    auto whole = [&] { return source != nullptr ? source->keyword() : Location{line, 0}; };
    // The return is needed for fixtures too, although they get no error: front() and back() below
    // require at least one byte.
    if (text.empty()) {
        if (!options.fixture) diags.error(path, whole(), where + "empty text; every key needs one");
        return;
    }
    if (const auto bad = common::find_invalid_utf8(text)) {
        diags.error(path, at(*bad), where + "invalid UTF-8; the English texts are printable ASCII");
        return;
    }
    for (std::size_t i = 0; i < text.size() && !diags.entry_full(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7F) {
            diags.error(path, at(i), where + "control character " + common::code_point_name(b) + "; a line break is written %n");
        } else if (b >= 0x80) {
            // A character of several bytes gets one report: its first byte is reported here, and
            // the loop below steps over the bytes of the form 10xxxxxx that follow it.
            diags.error(path, at(i), where + "non-ASCII character; the English texts are printable ASCII");
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
        } else if (b == '"' || b == '\\' || b == '|') {
            diags.error(path, at(i), where + "'" + static_cast<char>(b) + "' is not allowed in a text");
        }
    }
    if (text.front() == ' ' || text.back() == ' ')
        diags.error(path, at(text.front() == ' ' ? 0 : text.size() - 1), where + "the text begins or ends with a blank");
    const ParsedText parsed = parse_directives(text);
    for (const DirectiveProblem &p : parsed.problems) diags.error(path, at(p.offset), where + p.message);
    for (const Directive &d : parsed.directives) {
        if (diags.entry_full()) break;
        if (!is_master_form(d))
            diags.error(path, at(d.offset),
                        where + "'" + std::string(text.substr(d.offset, d.length)) +
                            "' is not one of the directive forms of the English texts");
        if (d.kind == Directive::Kind::class_prefix && d.offset != 0)
            diags.error(path, at(d.offset), where + "a class prefix stands only at the very start");
        // Editions are held to "%1 "; the English text must give them one.
        if (d.kind == Directive::Kind::bare_one && text.compare(d.offset, 3, "%1 ") != 0)
            diags.error(path, at(d.offset), where + "the bare %1 must be followed by a blank, as the editions hold it");
    }
    // An edition that keeps the English words numbers every argument of a
    // text of two or more argument directives, so each must have a
    // numbered form.
    const std::vector<Directive> arguments = parsed.arguments();
    if (arguments.size() < 2) return;
    if (parsed.argument_count() > max_argument_number)
        diags.error(path, whole(),
                    where + "takes " + std::to_string(parsed.argument_count()) +
                        " arguments; numbered forms count them only to " +
                        std::to_string(max_argument_number));
    for (const Directive &d : arguments) {
        if (diags.entry_full()) break;
        if (d.star() && d.body != "@*")
            diags.error(path, at(d.offset),
                        where + "'%*s' has no numbered form; it stands only in a text of one argument directive");
    }
}

Master load_master(const std::string &path, const MasterOptions &options, Diagnostics &diags) {
    return master_from_po(read_po(path, diags), options, diags);
}

Master master_from_po(const PoFile &po, const MasterOptions &options, Diagnostics &diags) {
    Master master;
    master.path = po.path;
    const std::string &path = po.path;
    check_po_header(po, nullptr, diags);
    master.language = header_field(po.header, "Language");
    // The line of the first entry for each set and key. It finds repeats within the loop and gaps
    // after it; only entries that passed the range test get in.
    std::map<std::pair<int, int>, std::size_t> seen;
    for (const PoEntry &e : po.entries) {
        diags.start_entry();
        int set = 0, key = 0;
        if (!e.has_msgctxt || !parse_context(e.msgctxt(), set, key)) {
            diags.error(path, e.where(), "msgctxt must name the set and key as \"SET:KEY\", found \"" +
                                             std::string(e.msgctxt()) + "\"");
            continue;
        }
        const std::string where = "key " + std::to_string(key) + ": ";
        // parse_context lets numbers up to 99999 through, so the real limits are set here: key
        // 40000 is refused even in a fixture.
        if (options.fixture ? (set > MAX_SET_NUMBER || key > max_fixture_key)
                            : (set != MESSAGE_SET_NUMBER || key < FIRST_MESSAGE_KEY || key > LAST_MESSAGE_KEY)) {
            diags.error(path, e.where(),
                        where + "outside the set (set " + std::to_string(MESSAGE_SET_NUMBER) + ", keys " +
                            std::to_string(FIRST_MESSAGE_KEY) + " to " + std::to_string(LAST_MESSAGE_KEY) + ")");
            continue;
        }
        const Location where_entry = e.where();
        // emplace leaves the first entry's line in place when the pair is already there, which is
        // how the report can name it.
        auto [it, inserted] = seen.emplace(std::make_pair(set, key), where_entry.line);
        if (!inserted) {
            diags.error(path, where_entry, where + "defined twice; first at line " + std::to_string(it->second));
            continue;
        }
        if (!e.msgstr().empty())
            diags.error(path, e.msgstr_source().keyword(), where + "the master's msgstr stays empty");
        const PoString msgid = e.msgid_source();
        check_master_text(path, where_entry.line, key, e.msgid(), options, diags, &msgid);
        // The note must equal the constant as a whole; extracted() has already taken the blanks
        // from both its ends.
        const std::vector<std::string_view> notes = e.extracted();
        const bool english = std::find(notes.begin(), notes.end(), english_everywhere_note) != notes.end();
        master.entries.push_back({set, key, std::string(e.msgid()), where_entry.line, english});
    }
    diags.end_entry();
    std::sort(master.entries.begin(), master.entries.end(),
              [](const MasterEntry &a, const MasterEntry &b) {
                  return std::make_pair(a.set, a.key) < std::make_pair(b.set, b.key);
              });
    // An unreadable file has no entries, so without this test its one error would be followed by a
    // report that all keys are missing.
    if (!options.fixture && !po.unreadable) {
        const Location last_entry = po.entries.empty() ? Location{1, 1} : po.entries.back().where();
        // One report for all of them: a master cut short misses a run of keys.
        std::string missing;
        std::size_t count = 0;
        // Collects runs of missing keys. With 5, 8, 9 and 12 to 15 absent, `missing` becomes "5,
        // 8, 9, 12 to 15" and `count` 7.
        for (int key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key) {
            if (seen.count({MESSAGE_SET_NUMBER, key})) continue;
            int last = key;
            while (last < LAST_MESSAGE_KEY && !seen.count({MESSAGE_SET_NUMBER, last + 1})) ++last;
            missing += (missing.empty() ? "" : ", ") + std::to_string(key) +
                       (last == key ? "" : (last == key + 1 ? ", " : " to ") + std::to_string(last));
            count += static_cast<std::size_t>(last - key + 1);
            // The loop's ++key then goes to a key known to be present, or past the last one.
            key = last;
        }
        if (count != 0)
            diags.error(path, last_entry,
                        std::string(count == 1 ? "key " : "keys ") + missing + (count == 1 ? " is" : " are") +
                            " missing from the master");
    }
    return master;
}

} // namespace qzcc
