// The catalog compiler's reader against gettext's own, on hostile variants
// of the shipped catalogs: escapes (also split over continued strings, in
// msgctxt, msgid and the header), flag spellings, comment kinds and their
// order, obsolete and repeated entries, line ends, and what gettext takes
// that the catalogs never need. Each variant goes through `qzcc build`,
// `qzcat check` and gettext's msgcat, msgattrib and msgexec, and the rule is
// the same for all of them:
//
//   - a file gettext refuses, qzcc refuses;
//   - qzcc either refuses the file, `qzcc build` and `qzcat check` alike,
//     with every error located as FILE:LINE:COLUMN, or stores for every key
//     the text gettext reads: the msgstr of a live entry that is not fuzzy,
//     else the English of the master.
//
// Each variant also says which of the two it expects of qzcc, so that the
// table keeps testing what it was written for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "built_modules.h"
#include "gettext_reading.h"
#include "qzlex731.h"
#include "reviewed_catalog.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

// Edits a shipped catalog in memory, one change for each variant, and compares how two readers
// take the result. The helpers find an entry by its msgctxt line and change the string in place;
// the table of variants pairs such changes with an expected outcome. The fixture gives each
// variant a directory, where the single parameterized test writes the changed file, builds it and
// has gettext read it. A refusal leads to a comparison of error lines, an acceptance to a
// comparison of the built table with gettext's reading, key by key. Offsets are looked up again
// for each edit, since an edit moves the text behind it.
std::string read_file(const std::string &path) {
    // Binary mode keeps line ends and odd bytes as they are, which the variants depend on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string. For the built tables this shows up
    // later as a wrong number of keys.
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// command reads it. The string is written by its length, which lets a NUL byte through.
void write_file(const std::string &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Returns a fresh copy, so a variant never touches the shipped catalog itself.
std::string catalog(const std::string &name) { return read_file(built_modules::catalog_dir() + "/" + name); }

// --- Changes to a catalog ---------------------------------------------------

// The entry of a key: from its first comment line to the end of its last
// line (the blank line after it excluded).
struct Span {
    // Offsets into the catalog: the first comment line, the word msgctxt, and one past the line
    // end of the entry's last line. Without comments, begin equals keyword. They hold until the
    // string is next changed in length.
    std::size_t begin, keyword, end;
};

Span entry_of(const std::string &po, int key) {
    // The closing quote keeps key 3 from matching the entry of key 30. The line end is part of the
    // search too, so an entry can no longer be found once its line ends are CR LF or its msgctxt
    // has been rewritten; such a change has to come last.
    const std::string keyword = "msgctxt \"1090:" + std::to_string(key) + "\"\n";
    const std::size_t at = po.find(keyword);
    if (at == std::string::npos) throw std::runtime_error("no entry for key " + std::to_string(key));
    std::size_t begin = at;
    // begin stands at the start of a line, begin - 1 is the line end before it, so the search from
    // begin - 2 finds the start of the line above. In "x\n#. n\nmsgctxt" begin goes from 7 to 2,
    // and the line "x" then stops the walk. A blank line stops it too, and the bound of 1 keeps
    // the subtraction from wrapping.
    while (begin > 1) { // the line before begins with '#': it is the entry's
        const std::size_t before = po.rfind('\n', begin - 2);
        const std::size_t start = before == std::string::npos ? 0 : before + 1;
        if (po[start] != '#') break;
        begin = start;
    }
    // The first blank line after msgctxt ends the entry; adding 1 takes in the entry's own line
    // end and leaves the blank line. The last entry of a file may have none after it and then runs
    // to the end of the text.
    std::size_t end = po.find("\n\n", at);
    end = end == std::string::npos ? po.size() : end + 1;
    return {begin, at, end};
}

// Changes the first occurrence that lies wholly between the two offsets. Text that is not there
// throws, so a variant whose target has vanished from the catalog fails its test instead of
// quietly checking an unchanged file.
void replace_in(std::string &po, std::size_t from, std::size_t to, const std::string &old_text,
                const std::string &new_text) {
    const std::size_t at = po.find(old_text, from);
    if (at == std::string::npos || at + old_text.size() > to) throw std::runtime_error("not found: " + old_text);
    po.replace(at, old_text.size(), new_text);
}

// Replaces text within the entry of `key`.
void in_entry(std::string &po, int key, const std::string &old_text, const std::string &new_text) {
    const Span s = entry_of(po, key);
    // The range starts at the comments of the entry, so a text that stands in a comment as well as
    // in a string is changed in the comment. in_msgid serves for texts such as "%s", which can
    // occur in several parts.
    replace_in(po, s.begin, s.end, old_text, new_text);
}

// The msgstr of `key` and its continued strings, replaced by `lines`.
void set_msgstr(std::string &po, int key, const std::string &lines) {
    const Span s = entry_of(po, key);
    // The line end in the search makes sure that msgstr begins a line, and adding 1 steps past it.
    // The replaced range includes the last line end of the entry, so the new lines must bring
    // their own.
    const std::size_t at = po.find("\nmsgstr ", s.keyword) + 1;
    po.replace(at, s.end - at, lines);
}

// Puts text above the comments of the entry, while before_keyword puts it between them and
// msgctxt. Where it lands can decide the outcome: the same "#| msgid" line is accepted right above
// the keyword and refused above the extracted comment.
void before_entry(std::string &po, int key, const std::string &lines) { po.insert(entry_of(po, key).begin, lines); }
void before_keyword(std::string &po, int key, const std::string &lines) { po.insert(entry_of(po, key).keyword, lines); }

// Copies the catalog piece by piece into a new string. The search runs over the old text alone, so
// replacing "\n" with "\r\n" does not meet its own output again. The text to replace must not be
// empty, or the position would stop moving on.
void everywhere(std::string &po, const std::string &old_text, const std::string &new_text) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t at; (at = po.find(old_text, pos)) != std::string::npos; pos = at + old_text.size())
        out += po.substr(pos, at - pos) + new_text;
    po = out + po.substr(pos);
}

// The msgid of `key` and its continued strings, as they stand.
std::string msgid_of(const std::string &po, int key) {
    const Span s = entry_of(po, key);
    const std::size_t at = po.find("\nmsgid ", s.keyword) + 1;
    // The result runs through the line end before msgstr, so keyword lines can be joined on
    // directly to form another entry with the same msgid.
    return po.substr(at, po.find("\nmsgstr ", at) + 1 - at);
}

// Replaces text within the msgid of `key`.
void in_msgid(std::string &po, int key, const std::string &old_text, const std::string &new_text) {
    // The search begins at the msgid and ends before msgstr, which leaves a "%s" in the comments
    // or in the translation alone.
    const std::size_t at = po.find("\nmsgid ", entry_of(po, key).keyword) + 1;
    replace_in(po, at, po.find("\nmsgstr ", at) + 1, old_text, new_text);
}

// The entry of `key` as it stands (comments included).
std::string entry_text(const std::string &po, int key) {
    const Span s = entry_of(po, key);
    // The text ends with the line end of its last line, without the blank line. Callers that add
    // it to a catalog therefore put in a "\n" of their own to part the entries.
    return po.substr(s.begin, s.end - s.begin);
}

// The same entry with every line marked obsolete ("#~ ").
std::string obsolete(const std::string &entry) {
    std::string out;
    std::istringstream in(entry);
    // A line that already begins with '#' is a comment and stays as it is; the mark goes before
    // the keyword and string lines. The copy still contains the text that entry_of searches for,
    // so a copy placed above the live entry would be found first.
    for (std::string line; std::getline(in, line);) out += (line.starts_with("#") ? line : "#~ " + line) + "\n";
    return out;
}

// --- The table ---------------------------------------------------------------

enum class Expect { refused, accepted };

// One change and what qzcc is expected to make of it. The name also names the test and its
// directory, so it must be unique. The file decides the locale and whether the changed text serves
// as catalog or as master. The change works in place on a copy, and it may throw when it cannot be
// applied.
struct Variant {
    std::string name;   // a test name: letters, digits and _
    std::string file;   // the catalog it changes: "fr.po", ..., or "messages.pot"
    std::function<void(std::string &)> change;
    // This speaks of qzcc and not of gettext, which may well read a file that is marked as
    // refused. An accepted variant says nothing about which text is stored; the test takes that
    // from gettext's reading.
    Expect expect;
};

// Key 3 takes one %s. The variants of a catalog start from it with its
// fuzzy entries made untranslated and key 3 holding these translations, so
// that they meet the same entry whatever the last msgmerge left in it.
const std::string fr3 = "msgstr \"Erreur CLI lors de la tentative d'\xc3\xa9tablissement de la connexion : %s\"\n";
// The ja variants that split or cut the first character search for the bytes this translation
// starts with, so a new wording here means changing them as well.
const std::string ja3 = "msgstr \"\xe6\x8e\xa5\xe7\xb6\x9a\xe3\x81\xae\xe7\xa2\xba\xe7\xab\x8b\xe4\xb8\xad\xe3\x81\xab CLI "
                        "\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc\xe3\x81\x8c\xe7\x99\xba\xe7\x94\x9f\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x97\xe3\x81\x9f: %s\"\n";

// Gives the text that a variant starts from. The master is returned as shipped. In a catalog the
// fuzzy entries are cleared first, since a flag left on key 3 would turn a variant that adds one
// into a case of two flag lines. The German catalog keeps its own key 3, as its variant copies the
// entry whatever it says.
std::string catalog_to_change(const std::string &name) {
    if (name == "messages.pot") return catalog(name);
    std::string po = testing_host::without_fuzzy_entries(catalog(name));
    if (name == "fr.po") set_msgstr(po, 3, fr3);
    if (name == "ja.po") set_msgstr(po, 3, ja3);
    return po;
}

// Builds the whole table anew on each call. In the C++ literals a doubled backslash, as in
// "\\xff", writes an escape that the catalog reader has to undo, while "\xff" puts the raw byte
// into the file. Several rows come in pairs of this kind, since the two go through different steps
// of a reader. Rows that differ in one detail but expect opposite outcomes mark the exact limit of
// a rule, so a row is best changed together with its neighbours.
std::vector<Variant> variants() {
    using E = Expect;
    // The inner function keeps a copy of the lines, because it runs long after the argument is
    // gone. The hex rows show the rule at work: \x4142 keeps the low byte 0x42, which is "B", and
    // \x25s gives "%s" because "s" is no hex digit. In \x25d the "d" is one, so the value is 0x25D
    // and its low byte 0x5D is "]": the directive is lost and the file refused.
    const auto msgstr3 = [](const std::string &lines) { return [lines](std::string &po) { set_msgstr(po, 3, lines); }; };
    // Inserts above the comments of key 3, so the entry's own comments stand between the flag and
    // its msgctxt. Most rows that use it turn on whether the flag counts as fuzzy. If gettext
    // takes it so, key 3 must hold the English text; if not, as with "#. fuzzy", the French. Both
    // outcomes are "accepted" in the table.
    const auto flags3 = [](const std::string &lines) { return [lines](std::string &po) { before_entry(po, 3, lines); }; };
    // More numbers behind the rows: octal \501 is 321, and less 256 that is 65, an "A"; \400 is
    // 256 and leaves NUL, so it is refused. In msgctxt, \x333 keeps 0x33, the digit 3, and the key
    // stays; \x3334 keeps 0x34 and names key 4, whose msgid is another. In a msgid, \x2573 leaves
    // just "s": a catalog then disagrees with its master and is refused, whereas the master may
    // say so, because its msgid is the English text by definition.
    std::vector<Variant> v = {
        // The shipped catalogs as they are: what gettext reads, qzcc stores.
        {"fr_as_shipped", "fr.po", [](std::string &) {}, E::accepted},
        {"ja_as_shipped", "ja.po", [](std::string &) {}, E::accepted},

        // \x takes every hexadecimal digit after it and keeps the low byte.
        {"hex_escape_takes_every_digit", "fr.po", msgstr3("msgstr \"Erreur CLI \\x4142 lors de la connexion : %s\"\n"), E::accepted},
        {"hex_escape_that_swallows_a_directive", "fr.po",
         [](std::string &po) { set_msgstr(po, 143, "msgstr \"ERREUR : une routine de socket a renvoy\\xc3\\xa9 l'erreur num\\xc3\\xa9ro \\x25d.\"\n"); },
         E::refused},
        {"hex_escape_of_one_digit", "fr.po", msgstr3("msgstr \"Erreur CLI \\x41 lors de la connexion : %s\"\n"), E::accepted},
        {"hex_escape_of_many_digits", "fr.po", msgstr3("msgstr \"Erreur CLI \\x000000000041 lors de la connexion : %s\"\n"), E::accepted},
        {"hex_escape_upper_and_lower_case", "fr.po", msgstr3("msgstr \"Erreur CLI lors de l'\\xC3\\xa9tablissement de la connexion : %s\"\n"), E::accepted},
        {"hex_escape_without_digits", "fr.po", msgstr3("msgstr \"Erreur CLI \\xg lors de la connexion : %s\"\n"), E::refused},
        {"hex_escape_at_the_end", "fr.po", msgstr3("msgstr \"Erreur CLI lors de la connexion : %s\\x\"\n"), E::refused},
        {"hex_escape_giving_a_percent_sign", "fr.po", msgstr3("msgstr \"Erreur CLI lors de la connexion : \\x25s\"\n"), E::accepted},
        {"hex_escape_giving_a_control_character", "fr.po", msgstr3("msgstr \"Erreur CLI \\x14 lors de la connexion : %s\"\n"), E::refused},
        {"hex_escape_giving_nul", "fr.po", msgstr3("msgstr \"Erreur CLI lors de la connexion : %s\\x00\"\n"), E::refused},
        {"hex_escape_giving_eot", "fr.po", msgstr3("msgstr \"Erreur CLI \\x04 lors de la connexion : %s\"\n"), E::refused},
        {"hex_escape_giving_invalid_utf8", "fr.po", msgstr3("msgstr \"Erreur CLI \\xff lors de la connexion : %s\"\n"), E::refused},
        // Octal: one to three digits, the low byte.
        {"octal_escape", "fr.po", msgstr3("msgstr \"Erreur CLI \\101 lors de la connexion : %s\"\n"), E::accepted},
        {"octal_escape_of_three_digits_then_a_digit", "fr.po", msgstr3("msgstr \"Erreur CLI \\1012 lors de la connexion : %s\"\n"), E::accepted},
        {"octal_escape_of_one_digit", "fr.po", msgstr3("msgstr \"Erreur CLI \\7 lors de la connexion : %s\"\n"), E::refused},
        {"octal_escape_giving_nul", "fr.po", msgstr3("msgstr \"Erreur CLI \\0 lors de la connexion : %s\"\n"), E::refused},
        {"octal_escape_past_255", "fr.po", msgstr3("msgstr \"Erreur CLI \\501 lors de la connexion : %s\"\n"), E::accepted},
        {"octal_escape_giving_nul_past_255", "fr.po", msgstr3("msgstr \"Erreur CLI \\400 lors de la connexion : %s\"\n"), E::refused},
        {"octal_escapes_of_utf8", "fr.po", msgstr3("msgstr \"Erreur CLI lors de l'\\303\\251tablissement de la connexion : %s\"\n"), E::accepted},
        // The escapes gettext refuses, and the ones it reads.
        {"escape_apostrophe", "fr.po", msgstr3("msgstr \"Erreur CLI lors de la tentative d\\'\xc3\xa9tablissement : %s\"\n"), E::refused},
        {"escape_question_mark", "fr.po", msgstr3("msgstr \"Erreur CLI \\? : %s\"\n"), E::refused},
        {"escape_e", "fr.po", msgstr3("msgstr \"Erreur CLI \\e : %s\"\n"), E::refused},
        {"escape_u", "fr.po", msgstr3("msgstr \"Erreur CLI \\u00e9 : %s\"\n"), E::refused},
        {"escape_capital_u", "fr.po", msgstr3("msgstr \"Erreur CLI \\U000000e9 : %s\"\n"), E::refused},
        {"escape_8", "fr.po", msgstr3("msgstr \"Erreur CLI \\8 : %s\"\n"), E::refused},
        {"escape_blank", "fr.po", msgstr3("msgstr \"Erreur CLI \\ : %s\"\n"), E::refused},
        {"escape_percent", "fr.po", msgstr3("msgstr \"Erreur CLI \\% : %s\"\n"), E::refused},
        {"escape_quote_and_backslash", "fr.po", msgstr3("msgstr \"Erreur CLI \\\"\\\\\\\" : %s\"\n"), E::accepted},
        {"escape_newline", "fr.po", msgstr3("msgstr \"Erreur CLI\\n : %s\"\n"), E::refused},
        {"escape_tab", "fr.po", msgstr3("msgstr \"Erreur CLI\\t : %s\"\n"), E::refused},
        {"escape_in_a_fuzzy_entry", "fr.po",
         [](std::string &po) {
             // The flag goes in before the translation is replaced; both calls look the entry up
             // again, so the order is free. A live entry with the tab or the control character is
             // refused by the rows above, but a fuzzy translation is not stored, and the rules for
             // stored texts do not reach it.
             before_keyword(po, 3, "#, fuzzy\n");
             set_msgstr(po, 3, "msgstr \"Erreur\\tCLI\\x14 : %s\"\n");
         },
         E::accepted},
        {"unknown_escape_in_a_fuzzy_entry", "fr.po",
         [](std::string &po) {
             before_keyword(po, 3, "#, fuzzy\n");
             // Fuzzy or not, the string still has to be readable: \q is no escape that gettext
             // knows, so the file as a whole is refused.
             set_msgstr(po, 3, "msgstr \"Erreur\\q : %s\"\n");
         },
         E::refused},
        {"invalid_utf8_in_a_fuzzy_entry", "fr.po",
         [](std::string &po) {
             before_keyword(po, 3, "#, fuzzy\n");
             // The byte 0xC3 opens a two-byte character and a blank follows it, so the string is
             // not UTF-8. That, too, is refused even where the text would not be stored.
             set_msgstr(po, 3, "msgstr \"Erreur \\xc3 : %s\"\n");
         },
         E::refused},
        {"raw_invalid_utf8", "fr.po", msgstr3("msgstr \"Erreur CLI \xff : %s\"\n"), E::refused},
        {"raw_tab", "fr.po", msgstr3("msgstr \"Erreur CLI\t: %s\"\n"), E::refused},
        {"raw_eot", "fr.po", msgstr3("msgstr \"Erreur CLI\x04 : %s\"\n"), E::refused},
        {"raw_nul", "fr.po", msgstr3("msgstr \"Erreur CLI : %s" + std::string(1, '\0') + "x\"\n"), E::refused},
        // Escapes split over continued strings: each string is read apart.
        {"utf8_split_over_two_strings", "fr.po",
         msgstr3("msgstr \"\"\n\"Erreur CLI lors de l'\\xc3\"\n\"\\xa9tablissement de la connexion : %s\"\n"), E::accepted},
        {"raw_character_split_over_two_strings", "fr.po",
         msgstr3("msgstr \"\"\n\"Erreur CLI lors de l'\xc3\"\n\"\xa9tablissement de la connexion : %s\"\n"), E::refused},
        {"ja_raw_character_split_over_two_strings", "ja.po",
         [](std::string &po) { in_entry(po, 3, "msgstr \"\xe6\x8e\xa5", "msgstr \"\xe6\"\n\"\x8e\xa5"); }, E::refused},
        {"hex_digits_in_the_next_string", "fr.po",
         msgstr3("msgstr \"\"\n\"Erreur CLI \\x4\"\n\"142 lors de la connexion : %s\"\n"), E::refused},
        {"octal_digits_in_the_next_string", "fr.po",
         msgstr3("msgstr \"\"\n\"Erreur CLI \\10\"\n\"1 lors de la connexion : %s\"\n"), E::refused},
        {"percent_and_letter_in_two_strings", "fr.po",
         msgstr3("msgstr \"\"\n\"Erreur CLI lors de la connexion : %\"\n\"s\"\n"), E::accepted},
        {"backslash_at_the_end_of_a_string", "fr.po",
         msgstr3("msgstr \"\"\n\"Erreur CLI lors de la connexion : \\\"\n\"%s\"\n"), E::refused},
        {"many_empty_strings", "fr.po",
         msgstr3("msgstr \"\"\n\"\"\n\"Erreur CLI lors de la connexion : %s\"\n\"\"\n\"\"\n"), E::accepted},
        {"blank_line_between_strings", "fr.po",
         msgstr3("msgstr \"\"\n\"Erreur CLI lors de la \"\n\n\"connexion : %s\"\n"), E::accepted},
        // Escapes in msgctxt, msgid and the header.
        {"escape_in_msgctxt", "fr.po", [](std::string &po) { in_entry(po, 3, "msgctxt \"1090:3\"", "msgctxt \"1090:\\x33\""); }, E::accepted},
        {"octal_escape_in_msgctxt", "fr.po", [](std::string &po) { in_entry(po, 3, "msgctxt \"1090:3\"", "msgctxt \"\\0611090:3\""); }, E::refused},
        {"hex_escape_running_on_in_msgctxt", "fr.po", [](std::string &po) { in_entry(po, 3, "msgctxt \"1090:3\"", "msgctxt \"1090:\\x333\""); }, E::accepted},
        {"hex_escape_changing_the_key", "fr.po", [](std::string &po) { in_entry(po, 3, "msgctxt \"1090:3\"", "msgctxt \"1090:\\x3334\""); }, E::refused},
        {"nul_in_msgctxt", "fr.po", [](std::string &po) { in_entry(po, 3, "msgctxt \"1090:3\"", "msgctxt \"1090:3\\0\""); }, E::refused},
        {"msgctxt_split_over_strings", "fr.po", [](std::string &po) { in_entry(po, 3, "msgctxt \"1090:3\"", "msgctxt \"\"\n\"1090\"\n\":3\""); }, E::accepted},
        {"escape_in_msgid", "fr.po", [](std::string &po) { in_msgid(po, 3, "%s", "\\x25s"); }, E::accepted},
        {"hex_escape_running_on_in_msgid", "fr.po", [](std::string &po) { in_msgid(po, 3, "%s", "\\x25\\x73"); }, E::accepted},
        {"hex_escape_changing_the_msgid", "fr.po", [](std::string &po) { in_msgid(po, 3, "%s", "\\x2573"); }, E::refused},
        {"nul_ending_the_msgid", "fr.po", [](std::string &po) { in_msgid(po, 3, "\"\n", "\\0junk\"\n"); }, E::refused},
        {"escape_in_the_header", "fr.po", [](std::string &po) { replace_in(po, 0, po.size(), "\"Language: fr\\n\"", "\"Language: \\x66r\\x0a\""); }, E::accepted},
        {"eot_in_the_header", "fr.po", [](std::string &po) { replace_in(po, 0, po.size(), "\"Language: fr\\n\"", "\"Language: fr\\n\\x04\""); }, E::refused},
        {"invalid_utf8_in_the_header", "fr.po", [](std::string &po) { replace_in(po, 0, po.size(), "\"Language: fr\\n\"", "\"Language: fr\\n\\xe9\""); }, E::refused},
        {"unknown_escape_in_the_header", "fr.po", [](std::string &po) { replace_in(po, 0, po.size(), "\"Language: fr\\n\"", "\"Language: fr\\'\\n\""); }, E::refused},
        // The charset as gettext finds it: the first "charset=" of the header.
        {"charset_in_capitals", "fr.po", [](std::string &po) { replace_in(po, 0, po.size(), "charset=UTF-8", "Charset=UTF-8"); }, E::refused},
        {"charset_quoted", "fr.po", [](std::string &po) { replace_in(po, 0, po.size(), "charset=UTF-8", "charset=\\\"UTF-8\\\""); }, E::refused},
        {"charset_with_blanks", "fr.po", [](std::string &po) { replace_in(po, 0, po.size(), "charset=UTF-8", "charset = UTF-8"); }, E::refused},
        {"charset_with_a_semicolon", "fr.po", [](std::string &po) { replace_in(po, 0, po.size(), "charset=UTF-8", "charset=UTF-8;"); }, E::refused},
        {"charset_in_lower_case", "fr.po", [](std::string &po) { replace_in(po, 0, po.size(), "charset=UTF-8", "charset=utf-8"); }, E::accepted},
        {"another_charset_earlier_in_the_header", "fr.po",
         [](std::string &po) { replace_in(po, 0, po.size(), "\"Language: fr\\n\"", "\"X-Note: charset=ISO-8859-1\\n\"\n\"Language: fr\\n\""); },
         E::refused},

        // Flags: split at commas and at any white space.
        {"fuzzy_then_another_flag", "fr.po", flags3("#, fuzzy c-format\n"), E::accepted},
        {"another_flag_then_fuzzy", "fr.po", flags3("#, c-format fuzzy\n"), E::accepted},
        {"range_then_fuzzy", "fr.po", flags3("#, range: 0..10 fuzzy\n"), E::accepted},
        {"fuzzy_then_a_vertical_tab", "fr.po", flags3("#, fuzzy\v\n"), E::accepted},
        // Between tokens gettext skips form feeds and vertical tabs as it skips blanks.
        {"form_feed_line_before_an_entry", "fr.po", flags3("\f\n"), E::accepted},
        {"vertical_tab_before_a_keyword", "fr.po", flags3("\v"), E::accepted},
        {"form_feed_between_keyword_and_string", "fr.po", msgstr3("msgstr\f\"Erreur CLI : %s\"\n"), E::accepted},
        {"fuzzy_after_a_form_feed", "fr.po", flags3("#,\ffuzzy\n"), E::accepted},
        {"fuzzy_after_a_tab", "fr.po", flags3("#,\tfuzzy\n"), E::accepted},
        {"fuzzy_without_a_blank", "fr.po", flags3("#,fuzzy\n"), E::accepted},
        {"fuzzy_among_commas", "fr.po", flags3("#,,fuzzy,,c-format,\n"), E::accepted},
        {"fuzzy_after_a_bang", "fr.po", flags3("#! fuzzy\n"), E::accepted},
        // One flag line per entry: gettext keeps the flags of the last line
        // only (a fuzzy flag above it is lost), other readers join them.
        {"fuzzy_on_a_second_flag_line", "fr.po", flags3("#, c-format\n#, fuzzy\n"), E::refused},
        {"fuzzy_then_another_flag_line", "fr.po", flags3("#, fuzzy\n#, c-format\n"), E::refused},
        {"fuzzy_then_an_empty_flag_line", "fr.po", flags3("#, fuzzy\n#,\n"), E::refused},
        {"fuzzy_then_a_bang_line", "fr.po", flags3("#, fuzzy\n#! x\n"), E::refused},
        {"fuzzy_then_a_range_line", "fr.po", flags3("#, fuzzy\n#, range: 1..2\n"), E::refused},
        {"bang_fuzzy_then_a_flag_line", "fr.po", flags3("#! fuzzy\n#, c-format\n"), E::refused},
        {"fuzzy_on_two_flag_lines", "fr.po", flags3("#, fuzzy\n#, fuzzy\n"), E::refused},
        {"three_flag_lines", "fr.po", flags3("#, fuzzy\n#, c-format\n#, no-wrap\n"), E::refused},
        {"fuzzy_then_a_flag_line_after_a_blank_line", "fr.po", flags3("#, fuzzy\n\n#, c-format\n"), E::refused},
        {"fuzzy_then_an_indented_flag_line", "fr.po", flags3("#, fuzzy\n  #, c-format\n"), E::refused},
        {"fuzzy_then_a_flag_line_with_cr_lf", "fr.po", flags3("#, fuzzy\r\n#, c-format\r\n"), E::refused},
        {"fuzzy_then_a_flag_line_after_the_extracted_comments", "fr.po",
         [](std::string &po) {
             // One flag line goes above the comments of the entry and the other below them, right
             // over msgctxt. They still belong to the same entry, so the distance between them
             // must not hide the second.
             before_entry(po, 3, "#, fuzzy\n# note\n");
             before_keyword(po, 3, "#: src/x.c:1\n#, c-format\n");
         },
         E::refused},
        {"fuzzy_then_a_flag_line_above_a_previous_msgid", "fr.po",
         [](std::string &po) { before_keyword(po, 3, "#, fuzzy\n#! x\n#| msgid \"old\"\n"); }, E::refused},
        {"two_flag_lines_on_the_header", "fr.po",
         [](std::string &po) { po.insert(po.find("msgid \"\"\n"), "#, fuzzy\n#, c-format\n"); }, E::refused},
        {"two_flag_lines_on_an_obsolete_entry", "fr.po",
         [](std::string &po) { po += "\n#, fuzzy\n#, c-format\n#~ msgid \"gone\"\n#~ msgstr \"parti\"\n"; }, E::refused},
        {"two_flag_lines_at_the_end", "fr.po", [](std::string &po) { po += "\n#, fuzzy\n#, c-format\n"; }, E::refused},
        {"one_flag_line_on_each_of_two_entries", "fr.po",
         [](std::string &po) {
             // Two flag lines in a row of entries, but one for each entry. This is the counterpart
             // to the refusals above: the count has to start again with every entry.
             before_entry(po, 3, "#, fuzzy\n");
             before_entry(po, 4, "#, c-format\n");
         },
         E::accepted},
        {"a_flag_line_on_an_obsolete_entry_and_one_below_it", "fr.po",
         [](std::string &po) { before_entry(po, 3, "#, c-format\n#~ msgid \"gone\"\n#~ msgstr \"parti\"\n\n#, fuzzy\n"); },
         E::accepted},
        {"fuzzy_with_a_blank_line_before_the_entry", "fr.po", flags3("#, fuzzy\n\n"), E::accepted},
        {"fuzzy_with_cr_lf", "fr.po", flags3("#, fuzzy\r\n"), E::accepted},
        {"range_taking_fuzzy_as_its_value", "fr.po", flags3("#, range: fuzzy\n"), E::accepted},
        {"range_taking_fuzzy_after_a_comma", "fr.po", flags3("#, range:, fuzzy\n"), E::accepted},
        {"fuzzy_in_capitals", "fr.po", flags3("#, Fuzzy\n"), E::accepted},
        {"fuzzy_with_a_semicolon", "fr.po", flags3("#, fuzzy;\n"), E::accepted},
        {"fuzzy_in_a_translator_comment", "fr.po", flags3("# , fuzzy\n"), E::accepted},
        {"fuzzy_in_an_extracted_comment", "fr.po", flags3("#. fuzzy\n"), E::accepted},
        {"no_fuzzy", "fr.po", flags3("#, no-fuzzy\n"), E::accepted},
        {"fuzzy_flag_after_obsolete_mark", "fr.po", flags3("#~ #, fuzzy\n"), E::refused},
        {"obsolete_flags", "fr.po", flags3("#~, fuzzy\n"), E::refused},
        {"flag_line_continued_by_a_backslash", "fr.po", flags3("#, c-format\\\n#, fuzzy\n"), E::refused},
        {"fuzzy_flag_ending_in_a_backslash", "fr.po", flags3("#, fuzzy\\\n"), E::refused},
        {"fuzzy_flag_ending_in_a_backslash_and_cr_lf", "fr.po", flags3("#, fuzzy\\\r\n"), E::accepted},
        {"fuzzy_flag_with_nul", "fr.po", flags3(std::string("#, fuzzy\0x\n", 11)), E::refused},
        {"fuzzy_flag_inside_the_entry", "fr.po", [](std::string &po) { in_entry(po, 3, "msgid ", "#, fuzzy\nmsgid "); }, E::refused},

        // Comment kinds and where they stand.
        {"previous_msgid", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgid \"CLI error while establishing connection: %s\"\n"); }, E::accepted},
        {"previous_msgctxt_and_msgid", "fr.po",
         [](std::string &po) { before_keyword(po, 3, "#| msgctxt \"1090:3\"\n#| msgid \"CLI error\"\n#| \"while establishing connection: %s\"\n"); },
         E::accepted},
        {"fuzzy_and_previous_msgid", "fr.po",
         [](std::string &po) { before_keyword(po, 3, "#, fuzzy\n#| msgid \"CLI error while establishing connection: %s\"\n"); }, E::accepted},
        {"previous_msgid_then_a_blank_line", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgid \"old\"\n\n"); }, E::accepted},
        {"previous_msgid_then_an_extracted_comment", "fr.po",
         [](std::string &po) { before_entry(po, 3, "#| msgid \"CLI error while establishing connection: %s\"\n"); }, E::refused},
        {"previous_msgid_then_a_flag", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgid \"old\"\n#, fuzzy\n"); }, E::refused},
        {"previous_msgid_then_a_translator_comment", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgid \"old\"\n# note\n"); }, E::refused},
        {"previous_msgid_then_msgctxt", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgid \"old\"\n#| msgctxt \"1090:3\"\n"); }, E::refused},
        {"previous_msgctxt_alone", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgctxt \"1090:3\"\n"); }, E::refused},
        {"previous_msgid_twice", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgid \"old\"\n#| msgid \"older\"\n"); }, E::refused},
        {"previous_msgid_with_a_bad_escape", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgid \"old\\q\"\n"); }, E::refused},
        {"previous_msgid_with_invalid_utf8", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgid \"old\\xff\"\n"); }, E::refused},
        {"previous_msgstr", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgstr \"old\"\n"); }, E::refused},
        {"previous_junk", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| junk\n"); }, E::refused},
        {"previous_string_without_the_mark", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgid \"old\"\n\"more\"\n"); }, E::refused},
        {"previous_msgid_of_an_obsolete_entry_above_a_live_one", "fr.po", [](std::string &po) { before_keyword(po, 3, "#~| msgid \"old\"\n"); }, E::refused},
        {"previous_msgid_inside_the_entry", "fr.po", [](std::string &po) { in_entry(po, 3, "msgstr ", "#| msgid \"old\"\nmsgstr "); }, E::refused},
        {"previous_msgid_at_the_end", "fr.po", [](std::string &po) { po += "\n#| msgid \"old\"\n"; }, E::refused},
        {"bare_previous_mark", "fr.po", [](std::string &po) { before_keyword(po, 3, "#|\n"); }, E::accepted},
        {"references_and_translator_comments", "fr.po",
         [](std::string &po) { before_entry(po, 3, "# translator's note\n#: src/cli.c:42\n#  File: cli.c, line: 7\n"); }, E::accepted},
        {"extracted_comment_inside_the_entry", "fr.po", [](std::string &po) { in_entry(po, 3, "msgstr ", "#. note\nmsgstr "); }, E::refused},
        {"comment_between_msgstr_and_its_strings", "fr.po",
         msgstr3("msgstr \"\"\n# note\n\"Erreur CLI lors de la connexion : %s\"\n"), E::refused},
        {"comment_ending_in_a_backslash", "fr.po", [](std::string &po) { before_entry(po, 3, "# see below \\\n"); }, E::refused},
        {"comment_ending_in_a_backslash_above_msgctxt", "fr.po", [](std::string &po) { before_keyword(po, 3, "# note \\\n"); }, E::refused},
        {"hash_then_backslash", "fr.po", [](std::string &po) { before_keyword(po, 3, "#\\\n"); }, E::refused},
        {"comment_with_invalid_utf8", "fr.po", [](std::string &po) { before_entry(po, 3, "# caf\xe9\n"); }, E::accepted},
        {"comment_with_nul", "fr.po", [](std::string &po) { before_entry(po, 3, std::string("# a\0b\n", 6)); }, E::refused},
        {"indented_comments_and_keywords", "fr.po",
         [](std::string &po) {
             // Three edits of one entry, each at the first occurrence of its text. The first needs
             // an extracted comment on key 3 and throws if there is none.
             in_entry(po, 3, "#. ", "   #. ");
             // The tab goes before the keyword, and the entry can still be found afterwards,
             // because the search for msgctxt does not ask for the start of a line.
             in_entry(po, 3, "msgctxt", "\tmsgctxt");
             in_entry(po, 3, "msgstr", "  msgstr");
         },
         E::accepted},

        // Obsolete entries are compared with live ones.
        {"obsolete_entry_repeating_a_live_one_after_it", "fr.po",
         [](std::string &po) { po += "\n" + obsolete(entry_text(po, 3)); }, E::refused},
        {"obsolete_entry_repeating_a_live_one_before_it", "fr.po",
         [](std::string &po) { before_entry(po, 3, obsolete(entry_text(po, 3)) + "\n"); }, E::refused},
        {"obsolete_entry_with_another_msgid", "fr.po",
         [](std::string &po) { po += "\n#~ msgctxt \"1090:3\"\n#~ msgid \"CLI error while establishing connection: %s\"\n#~ msgstr \"Erreur : %s\"\n"; },
         E::accepted},
        {"obsolete_entry_without_msgctxt", "fr.po",
         [](std::string &po) { po += "\n" + obsolete(msgid_of(po, 3) + "msgstr \"Erreur : %s\"\n"); }, E::accepted},
        {"two_obsolete_entries_alike", "fr.po",
         [](std::string &po) { po += "\n#~ msgid \"gone\"\n#~ msgstr \"parti\"\n\n#~ msgid \"gone\"\n#~ msgstr \"parti\"\n"; }, E::refused},
        {"obsolete_header", "fr.po", [](std::string &po) { po += "\n#~ msgid \"\"\n#~ msgstr \"Language: fr\\n\"\n"; }, E::refused},
        {"obsolete_entry_taking_the_flags_above_it", "fr.po",
         [](std::string &po) { before_keyword(po, 3, "#, fuzzy\n#~ msgid \"gone\"\n#~ msgstr \"parti\"\n\n"); }, E::accepted},
        {"obsolete_entry_with_continued_strings", "fr.po",
         [](std::string &po) { po += "\n#~ msgid \"\"\n#~ \"gone\"\n#~ msgstr \"\"\n#~\n#~ \"parti\"\n"; }, E::accepted},
        {"obsolete_entry_without_blanks", "fr.po", [](std::string &po) { po += "\n#~msgid \"gone\"\n#~msgstr \"parti\"\n"; }, E::accepted},
        {"obsolete_entry_with_a_live_msgstr", "fr.po", [](std::string &po) { po += "\n#~ msgid \"gone\"\nmsgstr \"parti\"\n"; }, E::refused},
        {"obsolete_msgctxt_on_a_live_entry", "fr.po", [](std::string &po) { in_entry(po, 3, "msgctxt", "#~ msgctxt"); }, E::refused},
        {"obsolete_string_continuing_a_live_msgstr", "fr.po", [](std::string &po) { in_entry(po, 3, fr3, fr3 + "#~ \"x\"\n"); }, E::refused},
        {"comment_inside_an_obsolete_entry", "fr.po", [](std::string &po) { po += "\n#~ msgid \"gone\"\n# note\n#~ msgstr \"parti\"\n"; }, E::refused},
        {"obsolete_entry_with_a_bad_escape", "fr.po", [](std::string &po) { po += "\n#~ msgid \"gone\"\n#~ msgstr \"parti\\?\"\n"; }, E::refused},
        {"obsolete_entry_with_invalid_utf8", "fr.po", [](std::string &po) { po += "\n#~ msgid \"gone\"\n#~ msgstr \"parti\\xe9\"\n"; }, E::refused},
        {"obsolete_entry_with_its_previous_msgid", "fr.po",
         [](std::string &po) { po += "\n#~| msgid \"went\"\n#~ msgid \"gone\"\n#~ msgstr \"parti\"\n"; }, E::accepted},
        {"live_previous_msgid_on_an_obsolete_entry", "fr.po",
         [](std::string &po) { po += "\n#| msgid \"went\"\n#~ msgid \"gone\"\n#~ msgstr \"parti\"\n"; }, E::refused},
        {"obsolete_entry_without_msgstr", "fr.po", [](std::string &po) { po += "\n#~ msgid \"gone\"\n"; }, E::refused},
        // Repeated live entries and headers.
        {"a_key_twice", "fr.po", [](std::string &po) { po += "\n" + entry_text(po, 3); }, E::refused},
        {"a_key_twice_with_another_translation", "fr.po",
         [](std::string &po) { po += "\nmsgctxt \"1090:3\"\n" + msgid_of(po, 3) + "msgstr \"Erreur : %s\"\n"; }, E::refused},
        {"a_second_header", "fr.po", [](std::string &po) { po += "\nmsgid \"\"\nmsgstr \"Language: fr\\n\"\n"; }, E::refused},
        {"an_entry_before_the_header", "fr.po",
         [](std::string &po) {
             // The copy is taken before the entry is erased. The extra character in the erased
             // length is the blank line after it, which would otherwise be left over.
             const std::string e = entry_text(po, 3);
             po.erase(entry_of(po, 3).begin, e.size() + 1);
             // With the entry cut out, the first empty msgid of the file is the header's. The
             // inserted text ends in a blank line, so the header starts an entry of its own;
             // comment lines of the header stay above the moved entry.
             po.insert(po.find("msgid \"\"\n"), e + "\n");
         },
         E::accepted},
        {"msgctxt_without_msgid", "fr.po", [](std::string &po) { po += "\nmsgctxt \"1090:200\"\n"; }, E::refused},
        {"msgid_without_msgstr", "fr.po", [](std::string &po) { in_entry(po, 3, fr3, ""); }, E::refused},
        {"msgstr_twice", "fr.po", [](std::string &po) { in_entry(po, 3, fr3, fr3 + fr3); }, E::refused},
        {"msgctxt_after_msgid", "fr.po",
         [](std::string &po) {
             // The msgid is read first, as it is part of both the old and the new text. The
             // replacement swaps two neighbouring pieces, and the strings themselves stay the
             // same.
             const std::string msgid = msgid_of(po, 3);
             in_entry(po, 3, "msgctxt \"1090:3\"\n" + msgid, msgid + "msgctxt \"1090:3\"\n");
         },
         E::refused},

        // Line ends.
        {"cr_lf_line_ends", "fr.po", [](std::string &po) { everywhere(po, "\n", "\r\n"); }, E::accepted},
        {"cr_line_ends", "fr.po", [](std::string &po) { everywhere(po, "\n", "\r"); }, E::refused},
        {"lone_crs_in_an_entry", "fr.po",
         [](std::string &po) {
             const Span s = entry_of(po, 3);
             // The last line end of the entry stays a line feed, since the loop stops one short of
             // it; the blank line below therefore still parts the entries. Bytes are exchanged one
             // for one, so the offsets stay valid through the loop.
             for (std::size_t i = s.keyword; i + 1 < s.end; ++i)
                 if (po[i] == '\n') po[i] = '\r';
         },
         E::accepted},
        {"lone_cr_ending_a_comment", "fr.po",
         [](std::string &po) {
             const Span s = entry_of(po, 3);
             // This is the line end of the comment above msgctxt. A comment runs to the next line
             // feed, so with a lone CR here it takes in the msgctxt line, and the entry loses its
             // key. Between keywords and strings, as in the variant before, a CR is mere white
             // space.
             po[s.keyword - 1] = '\r';
         },
         E::refused},
        {"lone_cr_ending_an_obsolete_line", "fr.po", [](std::string &po) { po += "\n#~ msgid \"gone\"\r#~ msgstr \"parti\"\n"; }, E::refused},
        {"lone_cr_ending_a_previous_msgid", "fr.po", [](std::string &po) { before_keyword(po, 3, "#| msgid \"old\"\r"); }, E::refused},
        {"cr_lf_after_a_backslash_in_a_comment", "fr.po", [](std::string &po) { before_entry(po, 3, "# note \\\r\n"); }, E::accepted},
        {"no_line_end_at_the_end", "fr.po", [](std::string &po) { po.pop_back(); }, E::accepted},
        {"byte_order_mark", "fr.po", [](std::string &po) { po = "\xEF\xBB\xBF" + po; }, E::refused},

        // What gettext takes that the catalogs never need.
        {"keyword_and_string_without_a_blank", "fr.po", [](std::string &po) { in_entry(po, 3, "msgstr \"", "msgstr\""); }, E::refused},
        {"two_strings_on_a_line", "fr.po", msgstr3("msgstr \"Erreur CLI lors de la \" \"connexion : %s\"\n"), E::refused},
        {"msgid_and_msgstr_on_a_line", "fr.po",
         [](std::string &po) { in_entry(po, 3, "\"\nmsgstr", "\" msgstr"); }, E::refused},
        {"domain", "fr.po", [](std::string &po) { before_entry(po, 3, "domain \"other\"\n\n"); }, E::refused},
        {"form_feed_after_a_string", "fr.po", msgstr3("msgstr \"Erreur CLI lors de la connexion : %s\"\f\n"), E::accepted},
        {"plural_forms", "fr.po", [](std::string &po) { in_entry(po, 3, "msgstr \"", "msgid_plural \"x\"\nmsgstr[0] \""); }, E::refused},
        {"string_continued_by_a_backslash", "fr.po", msgstr3("msgstr \"Erreur CLI lors de la \\\nconnexion : %s\"\n"), E::refused},
        {"unknown_keyword", "fr.po", [](std::string &po) { in_entry(po, 3, "msgstr \"", "msgstrx \""); }, E::refused},
        {"entry_outside_the_master", "fr.po", [](std::string &po) { po += "\nmsgctxt \"1090:200\"\nmsgid \"x\"\nmsgstr \"y\"\n"; }, E::refused},
        {"entry_without_msgctxt", "fr.po", [](std::string &po) { po += "\nmsgid \"x\"\nmsgstr \"y\"\n"; }, E::refused},
        {"empty_msgctxt_and_none", "fr.po", [](std::string &po) { po += "\nmsgctxt \"\"\nmsgid \"x\"\nmsgstr \"\"\n\nmsgid \"x\"\nmsgstr \"\"\n"; }, E::refused},

        // Another alphabet: escapes and splits inside multi-byte characters.
        {"ja_utf8_split_over_strings", "ja.po",
         [](std::string &po) { in_entry(po, 3, "msgstr \"\xe6\x8e\xa5\xe7\xb6\x9a", "msgstr \"\\xe6\"\n\"\\x8e\\xa5\xe7\xb6\x9a"); }, E::accepted},
        {"ja_truncated_character", "ja.po", [](std::string &po) { in_entry(po, 3, "msgstr \"\xe6\x8e\xa5", "msgstr \"\\xe6\\x8e"); }, E::refused},
        {"ja_fuzzy_after_a_vertical_tab", "ja.po", [](std::string &po) { before_entry(po, 3, "#, c-format\vfuzzy\n"); }, E::accepted},
        {"de_obsolete_repeat", "de.po", [](std::string &po) { po += "\n" + obsolete(entry_text(po, 3)); }, E::refused},
        {"ja_fuzzy_then_a_bang_line", "ja.po", [](std::string &po) { before_entry(po, 3, "#, fuzzy\n#!\n"); }, E::refused},

        // The master itself: its msgids are the English texts.
        {"master_as_shipped", "messages.pot", [](std::string &) {}, E::accepted},
        {"master_escape_in_msgid", "messages.pot", [](std::string &po) { in_msgid(po, 3, "%s", "\\x25s"); }, E::accepted},
        {"master_hex_escape_running_on", "messages.pot", [](std::string &po) { in_msgid(po, 3, "%s", "\\x2573"); }, E::accepted},
        {"master_bad_escape", "messages.pot", [](std::string &po) { in_msgid(po, 3, "%s", "%s\\?"); }, E::refused},
        {"master_obsolete_repeat", "messages.pot", [](std::string &po) { po += "\n" + obsolete(entry_text(po, 3)); }, E::refused},
        {"master_previous_then_comment", "messages.pot", [](std::string &po) { before_entry(po, 3, "#| msgid \"old\"\n"); }, E::refused},
        {"master_two_flag_lines", "messages.pot", [](std::string &po) { before_entry(po, 3, "#, c-format\n#, no-wrap\n"); }, E::refused},
    };
    return v;
}

// --- Running it -----------------------------------------------------------------

std::string context_of(int key) { return std::to_string(MESSAGE_SET_NUMBER) + ":" + std::to_string(key); }

// The texts a table source holds, by key: the literals of
// "constexpr char text_SET_KEY[] = "...";" lines, their escapes undone.
std::map<int, std::string> stored_texts(const std::string &tables) {
    std::map<int, std::string> texts;
    // The pattern has to fit the lines that qzcc writes, and a line of another shape is passed
    // over. If that format changes, the map comes out short and the count of keys in the test
    // fails. The last group is greedy and runs to the closing quote before the semicolon, past
    // escaped quotes inside the text.
    static const std::regex line("constexpr char text_([0-9]+)_([0-9]+)\\[\\] = \"(.*)\";");
    std::istringstream in(tables);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, line) || std::stoi(m[1]) != MESSAGE_SET_NUMBER) continue;
        const std::string literal = m[3];
        std::string text;
        // Undoes the two kinds of escape that the tables use: a backslash before a quote or
        // another backslash, and three octal digits. For "\303" the digits give 195, the byte
        // 0xC3.
        for (std::size_t i = 0; i < literal.size(); ++i) {
            if (literal[i] != '\\') {
                text += literal[i];
            } else if (i + 1 < literal.size() && (literal[i + 1] == '"' || literal[i + 1] == '\\')) {
                text += literal[++i];
            } else {
                text += static_cast<char>(std::stoi(literal.substr(i + 1, 3), nullptr, 8));
                // Passes the three digits; the loop's own step passes the backslash's place, four
                // characters in all.
                i += 3;
            }
        }
        texts[std::stoi(m[2])] = text;
    }
    return texts;
}

// The lines of a report that say "error:", and whether every one of them
// is located in `file` with a line and a column.
std::vector<std::string> error_lines(const std::string &report) {
    // Lines without the word, warnings for example, are dropped. The order is kept, so the lists
    // of two programs can be compared as a whole.
    std::vector<std::string> out;
    std::istringstream in(report);
    for (std::string l; std::getline(in, l);)
        if (l.find(" error: ") != std::string::npos || l.find(": error: ") != std::string::npos) out.push_back(l);
    return out;
}

// The path is compared as plain text, because its dots would mean something else in a pattern. For
// "fr.po:12:5: error: x" and the file "fr.po", the rest "12:5: error: x" must match completely; a
// message that gives the file but no numbers fails.
bool located_in(const std::string &line, const std::string &file) {
    if (line.compare(0, file.size() + 1, file + ":") != 0) return false;
    static const std::regex place("[0-9]+:[0-9]+: error: .*");
    return std::regex_match(line.substr(file.size() + 1), place);
}

// Makes arbitrary bytes fit for a test report: whatever is not printable ASCII becomes \xHH. With
// `lines` set, line feeds stay, which keeps a program's report of several lines readable.
std::string printable(const std::string &s, bool lines = false) {
    std::string out;
    // Unsigned, so that a byte such as 0xC3 prints as two digits and not as a sign-extended
    // number.
    for (unsigned char c : s) {
        if ((c >= 0x20 && c < 0x7F) || (lines && c == '\n')) {
            out += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        }
    }
    return out;
}

// GoogleTest finds this function through the namespace of Variant, so it has to stay beside the
// type. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Variant &v, std::ostream *out) { *out << v.file << ": " << v.name; }

// Gives each variant a directory of its own, made before the test and removed after it, whether it
// passed or not.
class GettextDifferential : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        // The process number and the variant's name keep test programs that run side by side out
        // of each other's files.
        dir = fs::temp_directory_path() / ("qzcc-differential-" + std::to_string(::getpid()) + "-" + GetParam().name);
        // Clears what an earlier process with the same number may have left. An old tables file
        // would look as if a refused build had written it.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Runs one variant through the build and through gettext and takes one of two ways. If qzcc
// refuses, there must be no output, every error must have a place, and for a catalog qzcat must
// report the same lines. If qzcc accepts, the text built for each key must be the one worked out
// from gettext's reading. The expectation of the table is checked apart from both, so a failure
// shows whether the readers disagree or the table does.
TEST_P(GettextDifferential, QzccRefusesWithALocatedErrorOrStoresWhatGettextReads) {
    const Variant &v = GetParam();
    const bool master_variant = v.file == "messages.pot";
    // "fr.po" gives the locale fr. A changed master is built as the English edition, which takes
    // its texts from the msgids and needs no catalog.
    const std::string locale = master_variant ? "en" : v.file.substr(0, v.file.find('.'));
    std::string text = catalog_to_change(v.file);
    // The helpers throw when their target is not in the catalog. That stops the test here, before
    // an unintended file is judged.
    ASSERT_NO_THROW(v.change(text));
    const std::string changed = (dir / v.file).string();
    write_file(changed, text);
    // For a variant of the master the changed file takes the master's place; otherwise the shipped
    // master is used and the changed file is passed with --po.
    const std::string master = master_variant ? changed : built_modules::catalog_dir() + "/messages.pot";
    const std::string tables = (dir / "tables.cpp").string();

    std::string build = testing_host::shell_quoted(QZLEX_TEST_QZCC) + " build --master " + testing_host::shell_quoted(master) +
                        " --editions " + testing_host::shell_quoted(built_modules::catalog_dir() + "/editions.txt") +
                        " --locale " + locale + " --output " + testing_host::shell_quoted(tables);
    if (!master_variant) build += " --po " + testing_host::shell_quoted(changed);
    const testing_host::CommandResult built = testing_host::run_command(build);
    // Status 0 means built and 1 refused. Anything else, such as a crash or a command that was not
    // found, must not pass for a refusal, so the test ends.
    ASSERT_TRUE(built.status == 0 || built.status == 1) << "qzcc build ended with " << built.status << ":\n" << built.err;

    // Fuzzy entries are not asked for here, so a key whose translation is fuzzy is missing from
    // this reading. The check further down relies on that. The second path is a working file in
    // the variant's directory.
    const gettext_reading::Reading gettext = gettext_reading::read(changed, (dir / "kept.po").string());
    const bool refused = built.status != 0;
    // Attaches both programs' reports to every failure from here on. They are made printable
    // first, because a message may quote the damaged bytes.
    SCOPED_TRACE("qzcc says:\n" + printable(built.err, true) + "gettext says:\n" + printable(gettext.errors, true));

    // The rule goes one way: qzcc may refuse what gettext reads, but it may not build what gettext
    // refuses.
    if (gettext.refused) {
        EXPECT_TRUE(refused) << "gettext refuses the file, qzcc built it";
    }
    EXPECT_EQ(refused, v.expect == Expect::refused) << (refused ? "refused" : "accepted") << ", the table expects otherwise";

    if (refused) {
        EXPECT_FALSE(fs::exists(tables)) << "a refused build wrote its tables";
        const std::vector<std::string> errors = error_lines(built.err);
        ASSERT_FALSE(errors.empty()) << "refused without an error line";
        // With this environment variable set, the first error of each refused variant is printed,
        // which helps to see whether a file is refused for the reason its row has in mind.
        if (std::getenv("QZLEX_SHOW_REFUSALS") != nullptr) std::printf("%s: %s\n", v.name.c_str(), printable(errors[0]).c_str());
        for (const std::string &e : errors) EXPECT_TRUE(located_in(e, changed)) << "not located as FILE:LINE:COLUMN: " << e;
        if (master_variant) return; // qzcat check reads the installed master, not this one
        // qzcat check says the same, in the same words.
        const testing_host::CommandResult checked = testing_host::run_command(
            testing_host::shell_quoted(QZLEX_TEST_QZCAT) + " check " + testing_host::shell_quoted(changed));
        EXPECT_EQ(checked.status, 1) << checked.err;
        // The whole lists are compared, so place, wording, order and number of the errors must
        // agree between the two programs.
        EXPECT_EQ(error_lines(checked.err), errors);
        return;
    }

    // Accepted: every key holds what gettext reads.
    ASSERT_FALSE(gettext.refused);
    const std::map<int, std::string> stored = stored_texts(read_file(tables));
    // The count comes first: an empty or misread table would otherwise make the lookup by key
    // below throw.
    ASSERT_EQ(stored.size(), std::size_t{MESSAGE_KEY_COUNT});
    std::map<std::string, gettext_reading::Entry> english;
    if (master_variant) {
        english = gettext.entries;
    } else {
        // The English texts also come from gettext's reading and not from qzcc, which keeps the
        // expected values independent of the program under test. Fuzzy entries are kept, because
        // the msgid of a master entry counts whatever its flags say.
        const gettext_reading::Reading m =
            gettext_reading::read(master, (dir / "master_kept.pot").string(), /*keep_fuzzy=*/true);
        ASSERT_FALSE(m.refused) << m.errors;
        english = m.entries;
        // An entry that the master does not have would never be looked at by the loop over the
        // keys, so it has to be caught here.
        for (const auto &[context, entry] : gettext.entries)
            EXPECT_TRUE(english.count(context)) << "gettext reads msgctxt \"" << printable(context)
                                                << "\", which the master has not, and qzcc built the file";
    }
    EXPECT_TRUE(gettext.repeated.empty());
    for (int key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key) {
        const auto en = english.find(context_of(key));
        ASSERT_NE(en, english.end()) << "gettext reads no English for key " << key;
        // Starts from the English and replaces it with a live translation if there is one. With
        // "#, fuzzy" on key 3 the entry is missing from the reading and the English stays; with "#
        // , fuzzy", which is a plain comment, the entry is there and the French is expected. An
        // empty msgstr means untranslated and keeps the English too.
        std::string want = en->second.msgid;
        if (!master_variant) {
            const auto tr = gettext.entries.find(context_of(key));
            if (tr != gettext.entries.end()) {
                // The msgids must agree as well, since a translation of some other English text
                // would not belong to this key.
                EXPECT_EQ(printable(tr->second.msgid), printable(en->second.msgid))
                    << "key " << key << ": qzcc built an entry whose msgid is not the master's";
                if (!tr->second.msgstr.empty()) want = tr->second.msgstr;
            }
        }
        EXPECT_EQ(printable(stored.at(key)), printable(want)) << "key " << key;
    }
    // And qzcat check accepts it too.
    if (!master_variant) {
        const testing_host::CommandResult checked = testing_host::run_command(
            testing_host::shell_quoted(QZLEX_TEST_QZCAT) + " check " + testing_host::shell_quoted(changed));
        // The check command has to agree on acceptance too, so that a translator does not get a
        // different answer from it than from the build.
        EXPECT_EQ(checked.status, 0) << checked.err;
    }
}

// One test for each row, named after it. GoogleTest allows letters, digits and underscores there,
// which is why the rows are named that way.
INSTANTIATE_TEST_SUITE_P(Variants, GettextDifferential, ::testing::ValuesIn(variants()),
                         [](const auto &param_info) { return param_info.param.name; });

// The table names every fault of the issue it was written for, and no
// variant twice.
TEST(GettextDifferentialTable, HoldsEachVariantOnce) {
    std::set<std::string> names;
    // insert reports false for a name that is already in the set. Two rows with one name would
    // also claim the same test name and the same directory.
    for (const Variant &v : variants()) EXPECT_TRUE(names.insert(v.name).second) << v.name;
}

} // namespace
