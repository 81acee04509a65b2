// An edition: the master's keys, each with the text the edition stores, and
// the rules every edition text obeys.
#pragma once

#include <string>
#include <vector>

#include "rules/diagnostics.h"
#include "rules/edition_profile.h"
#include "rules/master.h"
#include "rules/po_file.h"

namespace qzcc {

enum class TextKind { english, numbered_english, translated };

const char *kind_name(TextKind kind);

struct EditionText {
    int set;
    int key;
    std::string text;
    TextKind kind;
};

struct Edition {
    std::string locale;
    std::vector<EditionText> texts; // the master's order
};

// Where a translation's problems are reported: at the place in `source`
// where each stands, or at `where` when there is no source.
struct TextSite {
    std::string path;
    Location where;
    const PoString *source = nullptr;
};

// The option words of a text (words holding '_' or '='), each once, in
// reading order: what every edition keeps unchanged.
std::vector<std::string> option_words(const std::string &text);

// Checks one edition text against its English text; reports every rule it
// breaks as "<locale> key N: ...".
void check_edition_text(const EditionProfile &profile, int key, const std::string &english,
                        const std::string &text, const TextSite &site, Diagnostics &diags);

// The kind a stored text is of, given its English text.
TextKind classify(const std::string &english, const std::string &text);

// What an edition that keeps the English words of a text stores: the
// numbered rewrite where the text has two or more argument directives,
// else the English text itself (`kept_plain` when it has one argument
// directive, which an edition never numbers).
struct EnglishForm {
    std::string text;
    bool kept_plain = false;
};
EnglishForm english_form(const std::string &english);

// Composes the edition from the master and the locale's PO file (null for
// an edition with no translations, such as English).
Edition compose_edition(const Master &master, const PoFile *po, const EditionProfile &profile,
                        Diagnostics &diags);

} // namespace qzcc
