// An edition's glossary: the agreed renderings of English terms, written in
// the comments above its PO header, one term a line:
//
//   # Glossary: connection | connections = connexion | connexions
//   # Glossary: describe = DESCRIBE -- the SQL step, kept in ASCII
//   # Glossary exception: 124 stored -- keeps its fixed wording 储存
//
// Left of "=" the English forms, right of it the renderings, each list split
// at "|"; a note may follow " -- ". An exception names a key and one of a
// term's English forms, and must give its reason after " -- ". Other
// comment lines are notes for translators and are not read.
//
// Where the English text of a translated key holds a term (as words of
// their own, in any case, and not inside an option word such as
// BL_TABLE=; a word in capitals, an SQL keyword or a name such as RENAME
// TABLE, only where the glossary writes the form in capitals) and the
// translation holds none of its renderings (ASCII letters in any case,
// break marks left out; a rendering in Latin letters as a word of its own,
// one in Hangul or CJK anywhere, since particles attach to it), the check
// warns: a translation that strays
// from the glossary is still a correct message, so the build goes on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rules/diagnostics.h"
#include "rules/po_file.h"

namespace qzcc {

struct GlossaryTerm {
    std::vector<std::string> english;    // as written; matched in any case
    std::vector<std::string> renderings; // as written
    std::string note;
    std::size_t line = 0;
};

struct GlossaryException {
    int key = 0;
    std::string term; // one of a term's English forms
    std::string reason;
    std::size_t line = 0;
};

struct Glossary {
    std::vector<GlossaryTerm> terms;
    std::vector<GlossaryException> exceptions;

    bool excepted(int key, const GlossaryTerm &term) const;
};

// The glossary of the comment lines above a PO file's header entry (the
// whole file when it has no header). A "# Glossary" line not in the form
// above is a located warning.
Glossary read_glossary(const PoFile &po, Diagnostics &diags);

// The same on comment lines: `text` is what stands before the header, its
// first line being line `first_line` of `path`.
Glossary parse_glossary(const std::string &path, std::string_view text, Diagnostics &diags);

// Warns at `path`:`line` for each term of `english` whose renderings the
// translation `text` of `key` lacks, unless the glossary excepts it.
void check_glossary(const Glossary &glossary, const std::string &locale, int key, const std::string &english,
                    const std::string &text, const std::string &path, std::size_t line, Diagnostics &diags);

} // namespace qzcc
