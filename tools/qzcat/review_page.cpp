/*
 * Builds two kinds of HTML page as strings and hands them to a PageSink: a table of one edition's
 * keys, and an index of editions. For the first, place_diagnostics files the diagnostics under
 * rows and settles the error and warning totals; write_review_page prints those totals above the
 * rows, so it has to run after. The English and edition texts are cut by shown_part, passed
 * through rendered for the view with sample arguments, and repeated below it as escaped source.
 * The helpers keep no state and pass one output string along. Class names in the markup must match
 * the selectors in `style`, since colours and filters hang on them.
 */
#include "qzcat/review_page.h"

#include <algorithm>

#include "common/html_escape.h"
#include "common/utf8.h"
#include "qzlex731/hostkit/text_renderer.h"
#include "rules/report_alignment.h"

namespace qzcat {
namespace {

using qzlex731::hostkit::TextPiece;

// The reports whose columns a reviewer must see line up.
bool is_report(int key) { return key == 111 || key == 120 || key == 123 || key == 167; }

// The page's style. Each argument number has its colour on both sides;
// the filters are radio buttons that hide rows by CSS alone, so a browser
// without CSS (or a text browser) shows every row.
constexpr std::string_view style = R"(
body{font:15px/1.45 system-ui,sans-serif;margin:1.5em;color:#111;background:#fff}
h1{font-size:1.35em;margin:0 0 .3em}
table{border-collapse:collapse;width:100%}
th,td{border:1px solid #ccc;padding:.35em .5em;vertical-align:top;text-align:left}
thead th{background:#f1f1f1;position:sticky;top:0}
td.key{font-variant-numeric:tabular-nums;white-space:nowrap}
code.raw{display:block;white-space:pre-wrap;word-break:break-all;color:#444;font-size:.88em;margin-top:.3em}
.figures td,.figures th{border:none;padding:.1em .8em .1em 0}
.legend dt{font-weight:bold;float:left;clear:left;width:11em}
.legend dd{margin:0 0 .2em 11.5em}
.badge{display:inline-block;font-size:.78em;padding:0 .4em;border-radius:.6em;border:1px solid #888;white-space:nowrap}
tr.translated .badge{border-color:#2a7;color:#164}
tr.design .badge{border-color:#777;color:#555}
tr.choice .badge{border-color:#b80;color:#740}
tr.fuzzy .badge{border-color:#c33;color:#a11}
tr.fuzzy,tr.fuzzy td{background:#fff4f4}
tr.design td,tr.choice td{background:#fafafa}
.arg{border-radius:3px;padding:0 2px;font-family:ui-monospace,monospace;font-size:.92em;color:#000}
.a1{background:#ffd6a5}.a2{background:#a0e7e5}.a3{background:#cdb4db}.a4{background:#caffbf}
.a5{background:#ffadad}.a6{background:#9bf6ff}.a7{background:#fdffb6}.a8{background:#bdb2ff}
.a9{background:#ffc6ff}.a10{background:#d0f4de}.a11{background:#e4c1f9}.a0{background:#ffe5d9}
.mark{font-family:ui-monospace,monospace;font-size:.8em;color:#fff;background:#555;border-radius:3px;padding:0 3px;margin:0 1px}
.mark.brk{background:#c60}.mark.cls{background:#236}.mark.bare{background:#550}.mark.bad{background:#c00}
.mark.nl{background:none;color:#888;padding:0}
.esc{font-family:ui-monospace,monospace;color:#fff;background:#c00;border-radius:2px;padding:0 2px}
pre.report{font-family:"DejaVu Sans Mono","Noto Sans Mono",ui-monospace,monospace;font-size:14px;line-height:1.4;margin:0;white-space:pre;overflow-x:auto;background:#f7f7f7;padding:.3em}
pre.report .w{display:inline-block;width:2ch;text-align:center;overflow:hidden;vertical-align:bottom}
pre.report .arg{font-size:inherit;padding:0;border-radius:0}
ul.diags{margin:.3em 0 0;padding-left:1.1em}
li.error{color:#a00}li.warning{color:#850}
.filters{margin:.8em 0}
.filters label{margin-right:1.2em}
#only-translated:checked~table tbody tr:not(.translated){display:none}
#only-diagnosed:checked~table tbody tr:not(.diagnosed){display:none}
.keep{font-size:.85em;color:#333;margin:0;padding-left:1em}
)";

// A sample for each conversion: what a host might fill in.
std::string sample_for(const TextPiece &p) {
    // The conversion decides first; `star` counts only for the conversions not named here, so a
    // starred 'd' still gives "42".
    switch (p.conversion) {
    case 'd': return "42";
    case 'b': return "NAME";
    case 'l': return "1200";
    default: return p.star ? "level" : "text";
    }
}

void append_number(std::string &out, std::size_t n) { out += std::to_string(n); }

// A literal run of a report: every East Asian wide character in a box two
// columns wide, so the columns of the page are the terminal's.
void append_columns(std::string &out, std::string_view bytes) {
    // The loop steps by the length just written. Where no character can be decoded, that length is
    // 1, so the single byte goes to append_html by itself and the loop still moves on.
    for (std::size_t i = 0; i < bytes.size();) {
        const auto cp = common::code_point_at(bytes, i);
        const std::size_t length = cp ? cp->length : 1;
        // For a wide character of three bytes followed by "a", bytes 0 to 2 go into one box, i
        // becomes 3, and "a" follows without a box. The box's width of 2ch is set by `pre.report
        // .w`, so it takes effect only inside the report's pre element.
        if (cp && qzcc::display_width(cp->value) == 2) {
            out += "<span class=\"w\">";
            common::append_html(out, bytes.substr(i, length));
            out += "</span>";
        } else {
            common::append_html(out, bytes.substr(i, length));
        }
        i += length;
    }
}

// The text as a host shows it with sample arguments, read through the
// host kit's reader: each argument a labelled sample in its number's
// colour, "%n" a line break, class prefixes, the bare "%1" and break marks
// as marks.
std::string rendered(const std::string &text, bool report) {
    std::string out;
    for (const TextPiece &p : qzlex731::hostkit::TextPieces(text.c_str())) {
        // A piece gives its place as offset and length within `text`, so this view is good only
        // while `text` lives and is unchanged.
        const std::string_view bytes(text.data() + p.offset, p.length);
        switch (p.kind) {
        case QZHOST_PIECE_LITERAL:
            if (report) append_columns(out, bytes);
            else common::append_html(out, bytes);
            break;
        case QZHOST_PIECE_ARGUMENT: {
            out += "<span class=\"arg a";
            // The style has twelve colours, a0 to a11, so the number is taken modulo 12: argument
            // 12 gets a0, and argument 13 shares a1 with argument 1. The full number stays in
            // data-arg, the title and the label.
            append_number(out, static_cast<std::size_t>(p.argument) % 12);
            out += "\" data-arg=\"";
            append_number(out, static_cast<std::size_t>(p.argument));
            out += "\" title=\"argument ";
            append_number(out, static_cast<std::size_t>(p.argument));
            out += ": ";
            common::append_html(out, bytes);
            out += "\">";
            append_number(out, static_cast<std::size_t>(p.argument));
            // A starred piece uses two arguments and its label names both: argument 2 with star
            // argument 1 and a conversion that sample_for does not name reads "2,1:level".
            if (p.star) {
                out += ",";
                append_number(out, static_cast<std::size_t>(p.star_argument));
            }
            out += ":" + sample_for(p) + "</span>";
            break;
        }
        case QZHOST_PIECE_LINE_BREAK:
            // A report sits in a pre element, where a plain newline breaks the line and a visible
            // arrow would add a column. Elsewhere a newline would collapse to a space, so the
            // arrow is followed by a br.
            out += report ? "\n" : "<span class=\"mark nl\" title=\"line break %n\">&#8629;</span><br>";
            break;
        case QZHOST_PIECE_CLASS_PREFIX:
            out += "<span class=\"mark cls\" title=\"class prefix\">";
            common::append_html(out, bytes);
            out += "</span>";
            break;
        case QZHOST_PIECE_BARE_ONE: out += "<span class=\"mark bare\" title=\"the bare %1\">%1</span>"; break;
        case QZHOST_PIECE_BREAK_MARK: out += "<span class=\"mark brk\" title=\"break mark %w\">&#166;</span>"; break;
        case QZHOST_PIECE_NOT_WELL_FORMED:
            out += "<span class=\"mark bad\" title=\"";
            // A piece may come without a problem text; the null pointer must not be appended to a
            // string, hence the general wording.
            out += p.problem != nullptr ? p.problem : "not well-formed";
            out += "\">%</span>";
            break;
        // A kind without a case above adds nothing here; its bytes can still be read in the raw
        // line that append_text_cell writes below.
        default: break;
        }
    }
    // The pre element goes round the finished text, so both the wide boxes and the newlines added
    // above are laid out in its monospace font.
    if (report) return "<pre class=\"report\">" + out + "</pre>";
    return out;
}

// No text of the message set is near this long; a longer one (a damaged
// or hostile file) is shown in part, so that a row stays a bounded
// multiple of what it shows.
constexpr std::size_t max_shown_text = 64 * 1024;

// `text`, or its first max_shown_text bytes cut where a character starts.
std::string_view shown_part(std::string_view text) {
    // A text of exactly max_shown_text bytes is returned whole. Past this line
    // text[max_shown_text] exists, which the loop below needs for its first look.
    if (text.size() <= max_shown_text) return text;
    // UTF-8 continuation bytes have the form 10xxxxxx, so the cut moves back until the byte after
    // it is not one. With a three-byte character starting at 65535, the byte at 65536 is a
    // continuation, the cut moves to 65535 and the whole character is left out. Only characters
    // are respected: a cut may still fall inside a % sequence.
    std::size_t cut = max_shown_text;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// `shown` must be what shown_part made of `text`, for the difference in size is the number of
// bytes left out: 70000 bytes cut at 65536 give "4464 more bytes not shown". Equal sizes write
// nothing.
void append_cut_note(std::string &out, std::string_view text, std::string_view shown) {
    if (shown.size() == text.size()) return;
    out += "<div class=\"note error\">";
    append_number(out, text.size() - shown.size());
    out += " more bytes not shown</div>";
}

// Both halves of the cell, rendered and raw, are made from the same shortened text, so they can be
// compared piece by piece. The cell must end in exactly "</td>": write_review_page takes those
// characters off again to add to an edition's cell. A `key` of 0 is no report and gets the plain
// layout.
void append_text_cell(std::string &out, int key, const std::string &text, const char *side) {
    const std::string_view shown = shown_part(text);
    out += "<td class=\"";
    out += side;
    out += "\"><div class=\"shown\">";
    out += rendered(std::string(shown), is_report(key));
    out += "</div><code class=\"raw\">";
    common::append_html(out, shown);
    out += "</code>";
    append_cut_note(out, text, shown);
    out += "</td>";
}

void append_diagnostic(std::string &out, const qzcc::Diagnostic &d) {
    const bool error = d.severity == qzcc::Diagnostic::Severity::error;
    out += error ? "<li class=\"error\">" : "<li class=\"warning\">";
    if (d.line != 0) {
        out += "line ";
        append_number(out, d.line);
        if (d.column != 0) {
            out += ":";
            append_number(out, d.column);
        }
        out += ": ";
    }
    out += error ? "error: " : "warning: ";
    common::append_html(out, shown_part(d.message));
    out += "</li>";
}

// Leaves the body element open: the caller adds its content and must write the closing body and
// html tags itself.
void append_head(std::string &out, const std::string &title) {
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           // No script from anywhere, nothing fetched: the page is all it needs.
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'none'; "
           "style-src 'unsafe-inline'; img-src data:; form-action 'none'; base-uri 'none'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    common::append_html(out, title);
    out += "</title>\n<style>";
    // Copied as it is, since a browser does not decode character references inside a style
    // element; escaping would break selectors such as those with ">" or quotes. The policy above
    // must keep 'unsafe-inline' for styles, or this block is ignored and the filters do nothing.
    out += style;
    out += "</style>\n</head>\n<body>\n";
}

// Already HTML, so it is appended without escaping. Its samples use the classes that rendered
// gives to arguments and marks; a class renamed there has to be renamed here and in `style`.
constexpr std::string_view legend =
    "<dl class=\"legend\">"
    "<dt><span class=\"badge\">translated</span></dt><dd>the edition's own text</dd>"
    "<dt><span class=\"badge\">English by design</span></dt><dd>the key stays English in every edition; leave "
    "msgstr empty</dd>"
    "<dt><span class=\"badge\">English by choice</span></dt><dd>not translated (yet): msgstr is empty, or the "
    "English words with numbered forms</dd>"
    "<dt><span class=\"badge\">fuzzy</span></dt><dd>msgmerge marked the entry fuzzy: the English text is used "
    "until the translation is reviewed and the flag removed</dd>"
    "<dt><span class=\"arg a1\">1:text</span> <span class=\"arg a2\">2:42</span></dt><dd>an argument with its "
    "number and a sample; the same number has the same colour on both sides</dd>"
    "<dt><span class=\"mark nl\">&#8629;</span></dt><dd>a line break, %n</dd>"
    "<dt><span class=\"mark brk\">&#166;</span></dt><dd>a break mark, %w: where a host may wrap the line</dd>"
    "<dt><span class=\"mark cls\">%2z</span></dt><dd>a class prefix</dd>"
    "<dt><span class=\"mark bare\">%1</span></dt><dd>the bare %1 (key 86)</dd>"
    "<dt><span class=\"esc\">\\u{202E}</span></dt><dd>a byte or character that would hide or reorder text, "
    "shown as its escape</dd>"
    "</dl>\n";

} // namespace

// These words serve as the row's class in `style`, as the "translated only" filter's test and as
// the data-figure of the totals, so changing one means changing its selectors too. The empty
// string after the switch is for a value outside the enumeration.
const char *mark_class(RowMark mark) {
    switch (mark) {
    case RowMark::translated: return "translated";
    case RowMark::english_by_design: return "design";
    case RowMark::english_by_choice: return "choice";
    case RowMark::fuzzy: return "fuzzy";
    }
    return "";
}

// The heading row of the totals in write_review_page has its own copy of these words, in the order
// of RowMark; the two must be kept alike.
const char *mark_name(RowMark mark) {
    switch (mark) {
    case RowMark::translated: return "translated";
    case RowMark::english_by_design: return "English by design";
    case RowMark::english_by_choice: return "English by choice";
    case RowMark::fuzzy: return "fuzzy";
    }
    return "";
}

// The rows must be in place before the call, as diagnostics are pushed into them. The totals are
// added to what `review` already holds, so a second call with the same diagnostics would count and
// list them twice.
void place_diagnostics(Review &review, const std::string &path, const qzcc::Diagnostics &diags) {
    // Rows by their entry's line, for the nearest at or before a line.
    std::vector<std::pair<std::size_t, std::size_t>> by_line; // line, row
    // Rows without a line have no entry to hold a diagnostic and are left out, so they can never
    // be chosen below.
    for (std::size_t i = 0; i < review.rows.size(); ++i)
        if (review.rows[i].line != 0) by_line.emplace_back(review.rows[i].line, i);
    std::sort(by_line.begin(), by_line.end());
    for (const qzcc::Diagnostic &d : diags.all()) {
        (d.severity == qzcc::Diagnostic::Severity::error ? review.errors : review.warnings)++;
        auto it = std::upper_bound(by_line.begin(), by_line.end(), std::make_pair(d.line, review.rows.size()));
        // The begin() test covers a diagnostic above the first entry and a list with no lines at
        // all; without it std::prev would step before the start.
        if (d.file != path || d.line == 0 || it == by_line.begin()) {
            review.file_diagnostics.push_back(d);
            continue;
        }
        review.rows[std::prev(it)->second].diagnostics.push_back(d);
    }
    // The list may hold fewer errors than were counted, so the larger number is shown.
    if (diags.error_count() > review.errors) review.errors = diags.error_count();
    // The summary render() ends with when some were held back.
    std::string rendered_all = diags.render();
    // Depends on the exact ending of the summary line. The last newline is removed first, or rfind
    // would find that one and leave an empty string. From "a\n3 more errors not shown\n" comes "3
    // more errors not shown"; npos means the summary is the only line, taken from 0.
    if (rendered_all.ends_with(" not shown\n")) {
        rendered_all.pop_back();
        const std::size_t start = rendered_all.rfind('\n');
        review.not_shown = rendered_all.substr(start == std::string::npos ? 0 : start + 1);
    }
}

// The sink is called once for everything down to the open table body, once for each row and once
// for the closing tags. The pieces are valid HTML only when joined in that order, and the sink
// must use or copy its view before it returns, because `out` is reused.
void write_review_page(const Review &review, const PageSink &sink) {
    std::string out;
    const std::string title = "Review: " + review.language + " (" + review.locale + ")";
    append_head(out, title);
    out += "<h1>";
    common::append_html(out, title);
    out += "</h1>\n<p class=\"source\">";
    common::append_html(out, review.source);
    out += "</p>\n";
    for (const std::string &note : review.notes) {
        out += "<p class=\"note error\">";
        common::append_html(out, note);
        out += "</p>\n";
    }
    // Indexed by the value of RowMark, as are `names` and the cast in the loop below. A new mark
    // needs this array, `names` and the loop's limit to grow with it, and the counts of IndexLine
    // as well.
    std::size_t counts[4] = {};
    for (const ReviewRow &row : review.rows) ++counts[static_cast<int>(row.mark)];
    out += "<table class=\"figures\" id=\"figures\"><tr>";
    const char *names[] = {"translated", "English by design", "English by choice", "fuzzy"};
    for (int i = 0; i < 4; ++i) {
        out += "<th>";
        out += names[i];
        out += "</th><td data-figure=\"";
        out += mark_class(static_cast<RowMark>(i));
        out += "\">";
        append_number(out, counts[i]);
        out += "</td>";
    }
    out += "<th>warnings</th><td data-figure=\"warnings\">";
    append_number(out, review.warnings);
    out += "</td><th>errors</th><td data-figure=\"errors\">";
    append_number(out, review.errors);
    out += "</td></tr></table>\n";
    out += legend;
    if (!review.file_diagnostics.empty() || !review.not_shown.empty()) {
        out += "<section id=\"file-diagnostics\"><h2>Of the whole file</h2><ul class=\"diags\">";
        for (const qzcc::Diagnostic &d : review.file_diagnostics) append_diagnostic(out, d);
        if (!review.not_shown.empty()) {
            out += "<li>";
            common::append_html(out, review.not_shown);
            out += "</li>";
        }
        out += "</ul></section>\n";
    }
    // The radio buttons have to stay siblings of the key table and stand before it, because the
    // filters use the "~" selector; putting them in a box of their own would break that. The
    // totals table comes earlier and so is never filtered.
    out += "<input type=\"radio\" name=\"filter\" id=\"every-row\" checked>"
           "<label for=\"every-row\">every key</label>"
           "<input type=\"radio\" name=\"filter\" id=\"only-translated\">"
           "<label for=\"only-translated\">translated only</label>"
           "<input type=\"radio\" name=\"filter\" id=\"only-diagnosed\">"
           "<label for=\"only-diagnosed\">with a diagnostic</label>\n"
           "<table class=\"keys\" id=\"keys\">\n<thead><tr><th>key</th><th>English</th><th>edition</th>"
           "<th>must keep</th><th>diagnostics</th></tr></thead>\n<tbody>\n";
    sink(out);
    // Entries that are no key of the master all have number 0, so they are counted here to get ids
    // of their own, e1, e2 and so on, beside k26 for key 26.
    std::size_t extra = 0;
    for (const ReviewRow &row : review.rows) {
        out.clear();
        const bool master_key = row.number != 0;
        out += "<tr class=\"row ";
        out += mark_class(row.mark);
        // The class that the "with a diagnostic" filter looks for; diagnostics kept for the whole
        // file mark no row.
        if (!row.diagnostics.empty()) out += " diagnosed";
        out += "\"";
        if (master_key) out += " id=\"k" + std::to_string(row.number) + "\" data-key=\"" + std::to_string(row.number) + "\"";
        else out += " id=\"e" + std::to_string(++extra) + "\"";
        out += "><td class=\"key\">";
        common::append_html(out, shown_part(row.key));
        out += "<br><span class=\"badge\">";
        out += mark_name(row.mark);
        out += "</span>";
        if (row.line != 0) {
            out += "<br><small>line ";
            append_number(out, row.line);
            out += "</small>";
        }
        out += "</td>";
        // Both sides get the row's number, so a report is laid out in terminal columns in both
        // cells.
        append_text_cell(out, row.number, row.english, "english");
        append_text_cell(out, row.number, row.text, "edition");
        if (!row.written.empty()) {
            // The fuzzy translation, shown apart from the text used.
            out.resize(out.size() - 5);
            out += "<div class=\"written\">not used: <code>";
            common::append_html(out, shown_part(row.written));
            out += "</code>";
            append_cut_note(out, row.written, shown_part(row.written));
            out += "</div></td>";
        }
        out += "<td class=\"keep\"><ul class=\"keep\">";
        for (const std::string &k : row.keep) {
            out += "<li>";
            common::append_html(out, shown_part(k));
            out += "</li>";
        }
        out += "</ul></td><td class=\"diagnostics\"><ul class=\"diags\">";
        for (const qzcc::Diagnostic &d : row.diagnostics) append_diagnostic(out, d);
        out += "</ul></td></tr>\n";
        sink(out);
    }
    sink("</tbody>\n</table>\n</body>\n</html>\n");
}

// Unlike the review page, this one is gathered whole and reaches the sink in a single call, even
// when there are no lines.
void write_index_page(const std::vector<IndexLine> &lines, const PageSink &sink) {
    std::string out;
    append_head(out, "Review: every edition");
    out += "<h1>Review: every edition</h1>\n<p>Each edition's page is written by <code>qzcat review LOCALE -o "
           "LOCALE.html</code>, a working copy's by <code>qzcat review FILE.po -o FILE.html</code>.</p>\n"
           "<table class=\"keys\" id=\"editions\">\n<thead><tr><th>edition</th><th>language</th><th>source</th>"
           "<th>translated</th><th>English by design</th><th>English by choice</th><th>fuzzy</th>"
           "<th>warnings</th><th>errors</th></tr></thead>\n<tbody>\n";
    for (const IndexLine &line : lines) {
        out += "<tr><td>";
        // An edition without a page is named in plain text, so no link leads nowhere.
        if (!line.page.empty()) {
            out += "<a href=\"";
            common::append_html(out, line.page);
            out += "\">";
            common::append_html(out, line.locale);
            out += "</a>";
        } else {
            common::append_html(out, line.locale);
        }
        out += "</td><td>";
        common::append_html(out, line.language);
        out += "</td><td>";
        common::append_html(out, line.source);
        if (!line.note.empty()) {
            out += " <em>";
            common::append_html(out, line.note);
            out += "</em>";
        }
        out += "</td>";
        // The four counts follow the order of RowMark, and the column headings above must keep
        // that order.
        for (std::size_t n : line.counts) {
            out += "<td>";
            append_number(out, n);
            out += "</td>";
        }
        // Warnings come before errors to match the headings, though IndexLine declares them the
        // other way round.
        out += "<td>";
        append_number(out, line.warnings);
        out += "</td><td>";
        append_number(out, line.errors);
        out += "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n</body>\n</html>\n";
    sink(out);
}

} // namespace qzcat
