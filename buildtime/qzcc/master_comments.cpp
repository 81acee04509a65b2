#include "qzcc/master_comments.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "qzcc/commands.h"
#include "rules/diagnostics.h"
#include "notation/directives.h"
#include "rules/edition.h"
#include "output_file/output_file.h"
#include "rules/po_file.h"
#include "qzlex731.h"
#include "common/text_escape.h"

namespace qzcc {
namespace {

std::string plural(int n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One physical line of the master and the line end after it, so that the
// master is written back with every byte it had, its line ends included.
struct Line {
    std::string_view text, end;
};

std::vector<Line> split_lines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t stop = content.find_first_of("\r\n", pos);
        if (stop == std::string_view::npos) {
            lines.push_back({content.substr(pos), {}});
            break;
        }
        const std::size_t width = content[stop] == '\r' && stop + 1 < content.size() && content[stop + 1] == '\n' ? 2 : 1;
        lines.push_back({content.substr(pos, stop - pos), content.substr(stop, width)});
        pos = stop + width;
    }
    return lines;
}

// The blanks gettext skips before a comment's '#', as the reader does.
constexpr std::string_view blanks = " \t\f\v";
std::string_view unindented(std::string_view s) {
    const std::size_t first = s.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}
bool is_extracted(std::string_view s) { return unindented(s).starts_with("#."); }

// The comments standing above an entry: the lines from its first keyword
// (index `keyword`, from 0) up to the nearest line that is neither a
// comment of a live entry nor blank.
std::size_t comments_start(const std::vector<Line> &lines, std::size_t keyword) {
    std::size_t first = keyword;
    while (first > 0) {
        const std::string_view s = unindented(lines[first - 1].text);
        if (!(s.empty() || (s.starts_with("#") && !s.starts_with("#~")))) break;
        --first;
    }
    return first;
}

std::string extracted_text(std::string_view line) {
    line = unindented(line);
    line.remove_prefix(2);
    if (line.starts_with(" ")) line.remove_prefix(1);
    return std::string(line);
}

// A line end gettext reads as one after a comment: LF or CR LF. (After a
// lone CR it reads on to the next LF, and the comment swallows the lines
// up to it.)
bool ends_a_comment(std::string_view end) { return end == "\n" || end == "\r\n"; }

// The line end of the comments a rewrite adds: that of the entry's own
// extracted comments, else that of the line they go above, else the one
// the file's comments end in most, else LF; never a lone CR.
std::string_view added_line_end(const std::vector<Line> &lines, std::size_t first_extracted, std::size_t place,
                                std::string_view file_end) {
    if (first_extracted < lines.size() && ends_a_comment(lines[first_extracted].end)) return lines[first_extracted].end;
    if (place < lines.size() && ends_a_comment(lines[place].end)) return lines[place].end;
    return file_end;
}

std::string_view most_used_comment_end(const std::vector<Line> &lines) {
    std::size_t lf = 0, crlf = 0;
    for (const Line &l : lines) {
        if (l.end == "\n") ++lf;
        else if (l.end == "\r\n") ++crlf;
    }
    return crlf > lf ? "\r\n" : "\n";
}

std::string in_quotes(const std::string &s) { return "\"" + s + "\""; }

} // namespace

std::vector<std::string> derived_comments(const MasterEntry &entry, const std::vector<EditionProfile> &profiles) {
    std::vector<std::string> out;
    const ParsedText parsed = parse_directives(entry.text);
    const std::vector<Directive> arguments = parsed.arguments();
    if (arguments.empty()) {
        out.push_back("Takes no argument.");
    } else {
        std::string forms;
        for (const Directive &d : arguments) forms += (forms.empty() ? "" : " ") + d.plain_form();
        out.push_back("Takes " + plural(parsed.argument_count(), "argument", "arguments") + ": " + forms + ".");
    }
    if (arguments.size() >= 2) {
        out.push_back("Translated, it numbers its arguments in English order:");
        out.push_back(rewrite_numbered(entry.text));
    }
    if (const int breaks = parsed.count(Directive::Kind::line_break); breaks != 0)
        out.push_back("Holds " + plural(breaks, "line break", "line breaks") + " (%n)" +
                      (entry.text.ends_with("%n") ? ", and ends with one." : "."));
    for (const Directive &d : parsed.directives)
        if (d.kind == Directive::Kind::class_prefix)
            out.push_back("Starts with the class prefix %" + std::to_string(d.class_digit) + "z; keep it first.");
    if (parsed.count(Directive::Kind::bare_one) != 0) out.push_back("Keep \"%1 \" (percent, one, blank) as it stands.");
    if (const std::vector<std::string> words = option_words(entry.text); !words.empty()) {
        std::string line = "Keep these words unchanged:";
        for (const std::string &w : words) line += " " + w;
        out.push_back(line);
    }
    std::string breaking;
    for (const EditionProfile &p : profiles)
        if (!p.pseudo && p.break_keys.count(entry.key)) breaking += (breaking.empty() ? "" : ", ") + p.locale;
    if (!breaking.empty()) out.push_back("Break marks (%w) allowed in: " + breaking + ".");
    if (entry.english_everywhere) out.push_back(std::string(english_everywhere_note));
    return out;
}

namespace {

// Whether the rewritten master reads as the master did, less its #.
// comments, which are the derived ones: the same header, the same entries
// in the same order with the same msgctxt, msgid, msgstr and flags. A
// rewrite that would change anything else is a fault of ours, and nothing
// is written.
std::string reads_otherwise(const PoFile &before, const std::string &path, const std::string &rewritten,
                            const std::vector<EditionProfile> &profiles) {
    Diagnostics diags;
    const PoFile after = parse_po(path, rewritten, diags);
    if (diags.has_errors()) return "it would not read: " + diags.all().front().message;
    if (after.has_header != before.has_header || after.header != before.header) return "its header would differ";
    if (after.entries.size() != before.entries.size()) return "it would hold another number of entries";
    const Master master = master_from_po(after, {}, diags);
    if (diags.has_errors()) return "it would not read as a master: " + diags.all().front().message;
    for (std::size_t i = 0; i < after.entries.size(); ++i) {
        const PoEntry &a = after.entries[i], &b = before.entries[i];
        const std::string line = std::to_string(b.line());
        if (a.has_msgctxt != b.has_msgctxt || a.msgctxt() != b.msgctxt() || a.msgid() != b.msgid() ||
            a.msgstr() != b.msgstr() || a.fuzzy != b.fuzzy)
            return "the entry at line " + line + " would read otherwise";
        int set = 0, key = 0;
        const MasterEntry *entry = parse_context(a.msgctxt(), set, key) ? master.find(set, key) : nullptr;
        if (entry == nullptr) return "the entry at line " + line + " would read otherwise";
        const std::vector<std::string> want = derived_comments(*entry, profiles);
        const std::vector<std::string_view> got = a.extracted();
        if (!std::equal(got.begin(), got.end(), want.begin(), want.end(), [](std::string_view g, const std::string &w) {
                const std::size_t last = w.find_last_not_of(blanks);
                return g == std::string_view(w).substr(0, last == std::string::npos ? 0 : last + 1);
            }))
            return "the comments of key " + std::to_string(key) + " would not be the derived ones";
    }
    return {};
}

// Whether `output` names the master: the same file found through the same
// names (a rename over it, by a run beside this one, changes nothing), or
// one file under two names.
bool names_the_master(const std::string &output, const std::string &master) {
    namespace fs = std::filesystem;
    std::error_code ec, ec2;
    const fs::path a = fs::weakly_canonical(output, ec), b = fs::weakly_canonical(master, ec2);
    if (!ec && !ec2 && a == b) return true;
    return fs::equivalent(output, master, ec);
}

} // namespace

int run_comments(const std::string &master_path, const std::string &editions, const std::string &output) {
    Diagnostics diags;
    std::string content, why;
    if (!read_file(master_path, content, why)) {
        diags.error(master_path, 0, why);
        return finish(diags, "nothing written");
    }
    const PoFile po = parse_po(master_path, content, diags);
    const Master master = master_from_po(po, {}, diags);
    const std::vector<EditionProfile> profiles = read_profiles(editions, diags);
    if (diags.has_errors()) return finish(diags, "nothing written");

    const std::vector<Line> lines = split_lines(content);
    const std::string_view file_end = most_used_comment_end(lines);
    std::vector<bool> dropped(lines.size(), false);
    std::vector<std::string> inserted(lines.size() + 1);
    for (const MasterEntry &entry : master.entries) {
        const std::size_t keyword = entry.line - 1;
        if (entry.line == 0 || keyword >= lines.size()) continue; // the reader located it; nothing to place
        const std::size_t first = comments_start(lines, keyword);
        std::vector<std::string> found;
        std::vector<std::size_t> found_at;
        std::size_t place = keyword;
        bool placed = false;
        for (std::size_t i = first; i < keyword; ++i) {
            const std::string_view s = unindented(lines[i].text);
            if (is_extracted(s)) {
                found.push_back(extracted_text(s));
                found_at.push_back(i);
            }
            // gettext's order: translator comments, extracted ones, then
            // references, flags and previous texts.
            if (!placed && (is_extracted(s) || s.starts_with("#:") || s.starts_with("#,") || s.starts_with("#!") ||
                            s.starts_with("#|")))
                place = i, placed = true;
        }
        const std::vector<std::string> want = derived_comments(entry, profiles);
        if (found == want) continue; // right as they stand: not one byte of them changes
        if (output.empty()) {
            std::size_t i = 0;
            while (i < found.size() && i < want.size() && found[i] == want[i]) ++i;
            const std::string where = "key " + std::to_string(entry.key) + ": the extracted comments (#.) are not what its English text gives: ";
            if (i < found.size() && i < want.size())
                diags.error(master_path, found_at[i] + 1, where + in_quotes(found[i]) + " stands where " + in_quotes(want[i]) + " belongs");
            else if (i < want.size())
                diags.error(master_path, entry.line, where + in_quotes(want[i]) + " is missing");
            else
                diags.error(master_path, found_at[i] + 1, where + in_quotes(found[i]) + " is not one of them");
            continue;
        }
        // The new lines stand where the old ones began, indented as they were.
        const std::size_t first_extracted = found_at.empty() ? lines.size() : found_at.front();
        const std::string_view end = added_line_end(lines, first_extracted, place, file_end);
        const std::string_view text = found_at.empty() ? std::string_view{} : lines[first_extracted].text;
        const std::string indent(text.substr(0, text.find_first_not_of(blanks)));
        for (const std::size_t i : found_at) dropped[i] = true;
        for (const std::string &w : want) inserted[place] += indent + "#. " + w + std::string(end);
    }
    if (output.empty()) {
        const std::string hint = "write them with: qzcc comments --master " + common::escape_bytes(master_path) +
                                 " --editions " + common::escape_bytes(editions) + " --output " +
                                 common::escape_bytes(master_path);
        return finish(diags, hint.c_str());
    }

    std::string rewritten;
    rewritten.reserve(content.size() + 4096);
    for (std::size_t i = 0; i <= lines.size(); ++i) {
        rewritten += inserted[i];
        if (i < lines.size() && !dropped[i]) rewritten.append(lines[i].text).append(lines[i].end);
    }
    if (const std::string fault = reads_otherwise(po, master_path, rewritten, profiles); !fault.empty()) {
        diags.error(master_path, 0, "the rewritten master would not read as this one with its comments derived (" +
                                        fault + "); please report this");
        return finish(diags, "nothing written");
    }
    if (output == "-") {
        std::fwrite(rewritten.data(), 1, rewritten.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::perror("qzcc: standard output");
            return 1;
        }
        return 0;
    }
    // The master is rewritten in place, or the result goes to a new file:
    // never over another file, which this command did not write.
    const bool is_master = names_the_master(output, master_path);
    std::error_code ec;
    if (const std::string refused = output_file::refusal(output, {editions}); !refused.empty()) {
        diags.error(output, 0, "the output " + refused);
    } else if (!is_master && std::filesystem::exists(std::filesystem::symlink_status(output, ec))) {
        diags.error(output, 0, "the output exists and is not the master; name the master to update it, or a new file");
    } else if (is_master) {
        // Through a symbolic link to the master, the file it names is
        // rewritten and the link stays.
        std::string target = std::filesystem::canonical(output, ec).string();
        if (ec || target.empty()) target = output;
        if (std::string error; !output_file::rewrite_in_place(target, rewritten, error))
            diags.error(output, 0, error.substr(std::min(error.size(), target.size() + 2)));
    } else if (std::string error; !output_file::write_if_changed(output, rewritten, error)) {
        diags.error(output, 0, error.substr(std::min(error.size(), output.size() + 2)));
    }
    return finish(diags, "nothing written");
}

} // namespace qzcc
