/*
 * Works out the #. lines that each entry of the master should carry, then either compares them
 * with the lines that stand there or splices them in. The content is used twice: parsed into
 * entries, whose line numbers tell where each first keyword stands, and cut into raw lines, which
 * are what gets compared or written back. For each entry the old #. lines are marked as dropped
 * and the new ones queued under a line index. Nothing moves until the final pass, so the indexes
 * stay valid. Without an output path the marks go unused and only diagnostics come out.
 */
#include "qzcc/master_comments.h"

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

namespace qzcc {
namespace {

// The singular is for exactly 1; any other count, 0 included, takes `many`.
std::string plural(int n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One physical line of the master and the line end after it, so that the
// master is written back with every byte it had, its line ends included.
struct Line {
    // Both are views into the content given to split_lines, so that string must outlive the lines
    // and stay unchanged while they are used.
    std::string_view text, end;
};

std::vector<Line> split_lines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t stop = content.find_first_of("\r\n", pos);
        // Text after the last line end becomes a line with an empty `end`. Content that closes
        // with a line end gives no extra empty line.
        if (stop == std::string_view::npos) {
            lines.push_back({content.substr(pos), {}});
            break;
        }
        // CR LF counts as one end of two bytes, a lone CR or LF as one of one byte: "a\r\nb" is
        // cut at index 1 with width 2, and the next line starts at 3.
        const std::size_t width = content[stop] == '\r' && stop + 1 < content.size() && content[stop + 1] == '\n' ? 2 : 1;
        lines.push_back({content.substr(pos, stop - pos), content.substr(stop, width)});
        pos = stop + width;
    }
    return lines;
}

bool is_blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }
bool is_extracted(std::string_view s) { return s.starts_with("#."); }

// The comments standing above an entry: the lines from its first keyword
// (index `keyword`, from 0) up to the nearest line that is neither a
// comment of a live entry nor blank.
std::size_t comments_start(const std::vector<Line> &lines, std::size_t keyword) {
    std::size_t first = keyword;
    while (first > 0) {
        const std::string_view s = lines[first - 1].text;
        // A "#~" line belongs to an obsolete entry, so the walk stops there and leaves it alone.
        // The msgstr or continued string of the entry before stops it too.
        if (!(is_blank(s) || (s.starts_with("#") && !s.starts_with("#~")))) break;
        --first;
    }
    return first;
}

// Takes off "#." and at most one blank. Further blanks are kept, so "#.  Takes" yields " Takes"
// and counts as different from the derived line.
std::string extracted_text(std::string_view line) {
    line.remove_prefix(2);
    if (line.starts_with(" ")) line.remove_prefix(1);
    return std::string(line);
}

std::string in_quotes(const std::string &s) { return "\"" + s + "\""; }

} // namespace

// The order of the lines matters: run_comments compares this list with the standing comments
// element by element, so moving a step here makes every master that has both lines fail the check
// until it is rewritten.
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
    // A lone argument keeps its plain form in an edition, so the numbered text is shown from two
    // arguments on.
    if (arguments.size() >= 2) {
        out.push_back("Translated, it numbers its arguments in English order:");
        out.push_back(rewrite_numbered(entry.text));
    }
    // A text with two breaks, the second at its very end, gives "Holds 2 line breaks (%n), and
    // ends with one."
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
    // Collects the locales whose profile lists this key, in the order of the profiles, so
    // reordering the edition table changes the derived line.
    std::string breaking;
    for (const EditionProfile &p : profiles)
        if (p.break_keys.count(entry.key)) breaking += (breaking.empty() ? "" : ", ") + p.locale;
    if (!breaking.empty()) out.push_back("Break marks (%w) allowed in: " + breaking + ".");
    // run_comments drops every #. line above an entry that it places, so this note survives a
    // rewrite only because it is added again here.
    if (entry.english_everywhere) out.push_back(std::string(english_everywhere_note));
    return out;
}

int run_comments(const std::string &master_path, const std::string &editions, const std::string &output) {
    Diagnostics diags;
    std::string content, why;
    if (!read_file(master_path, content, why)) {
        diags.error(master_path, 0, why);
        return finish(diags, "nothing written");
    }
    // Parses the same bytes that are split below, so the entries' line numbers and the raw lines
    // come from one reading of the file.
    const Master master = master_from_po(parse_po(master_path, content, diags), {}, diags);
    const std::vector<EditionProfile> profiles = read_profiles(editions, diags);
    if (diags.has_errors()) return finish(diags, "nothing written");

    const std::vector<Line> lines = split_lines(content);
    std::vector<bool> dropped(lines.size(), false);
    // Text to put before the line of the same index. The extra last element lets the final loop
    // run one step past the last line.
    std::vector<std::string> inserted(lines.size() + 1);
    for (const MasterEntry &entry : master.entries) {
        const std::size_t keyword = entry.line - 1;
        if (entry.line == 0 || keyword >= lines.size()) continue; // the reader located it; nothing to place
        const std::size_t first = comments_start(lines, keyword);
        std::vector<std::string> found;
        std::vector<std::size_t> found_at;
        // Falls back to the keyword line itself. With a translator comment at index 4, a "#:" line
        // at 5 and the keyword at 6, `place` becomes 5, so the new lines go between comment and
        // reference.
        std::size_t place = keyword;
        bool placed = false;
        for (std::size_t i = first; i < keyword; ++i) {
            const std::string_view s = lines[i].text;
            if (is_extracted(s)) {
                found.push_back(extracted_text(s));
                found_at.push_back(i);
                dropped[i] = true;
            }
            // gettext's order: translator comments, extracted ones, then
            // references, flags and previous texts.
            if (!placed && (is_extracted(s) || s.starts_with("#:") || s.starts_with("#,") || s.starts_with("#|")))
                place = i, placed = true;
        }
        const std::vector<std::string> want = derived_comments(entry, profiles);
        if (output.empty() && found != want) {
            // Finds the first difference, so one entry gives one error. The lists differ, so if
            // neither of the first two cases below holds, `found` has a surplus line at i.
            std::size_t i = 0;
            while (i < found.size() && i < want.size() && found[i] == want[i]) ++i;
            const std::string where = "key " + std::to_string(entry.key) + ": the extracted comments (#.) are not what its English text gives: ";
            if (i < found.size() && i < want.size())
                diags.error(master_path, found_at[i] + 1, where + in_quotes(found[i]) + " stands where " + in_quotes(want[i]) + " belongs");
            else if (i < want.size())
                diags.error(master_path, entry.line, where + in_quotes(want[i]) + " is missing");
            else
                diags.error(master_path, found_at[i] + 1, where + in_quotes(found[i]) + " is not one of them");
        }
        // New lines take the line end of the entry's keyword line, so a CR LF master stays
        // uniform; a keyword line with no end gets LF.
        const std::string_view end = lines[keyword].end.empty() ? std::string_view("\n") : lines[keyword].end;
        for (const std::string &w : want) inserted[place] += "#. " + w + std::string(end);
    }
    if (output.empty()) {
        const std::string hint = "write them with: qzcc comments --master " + master_path + " --editions " + editions +
                                 " --output " + master_path;
        return finish(diags, hint.c_str());
    }

    std::string rewritten;
    rewritten.reserve(content.size() + 4096);
    // Queued text goes out before the line it is filed under, even when that line is itself
    // dropped.
    for (std::size_t i = 0; i <= lines.size(); ++i) {
        rewritten += inserted[i];
        if (i < lines.size() && !dropped[i]) rewritten.append(lines[i].text).append(lines[i].end);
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
    std::error_code ec;
    // On an error, as when the output does not exist yet, this is false and the path is treated as
    // a new file.
    const bool is_master = std::filesystem::equivalent(output, master_path, ec);
    if (const std::string refused = output_file::refusal(output, {editions}); !refused.empty()) {
        diags.error(output, 0, "the output " + refused);
    } else if (!is_master && std::filesystem::exists(std::filesystem::symlink_status(output, ec))) {
        diags.error(output, 0, "the output exists and is not the master; name the master to update it, or a new file");
    } else {
        // Through a link to the master, the file it names is rewritten and
        // the link stays.
        std::string target = is_master ? std::filesystem::canonical(output, ec).string() : output;
        // canonical gives an empty path when it fails; the name as given is used then.
        if (target.empty()) target = output;
        // The message starts with the path that was written, so the prefix cut off is measured on
        // `target`, not on `output`.
        if (std::string error; !output_file::write_if_changed(target, rewritten, error))
            diags.error(output, 0, error.substr(std::min(error.size(), target.size() + 2)));
    }
    return finish(diags, "nothing written");
}

} // namespace qzcc
