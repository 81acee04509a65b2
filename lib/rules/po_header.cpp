/*
 * Checks the header entry of one parsed catalog and reports what is wrong with it as diagnostics
 * placed at source positions. The field helpers search the raw header text line by line, ignoring
 * the case of names, and the offsets they return are turned into locations through the catalog's
 * source map. The charset is examined twice: first as a MIME parameter, then as gettext would find
 * it. Language is only compared when an edition is given. A field that appears twice is reported
 * once and its value is not judged further.
 */
#include "rules/po_header.h"

#include <optional>
#include <string>
#include <string_view>

namespace qzcc {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The equal sizes established above keep b[i] in range. Only ASCII letters are folded, so the
    // result does not depend on the process locale.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Where the field's line starts in the header (its first at or after
// `from`), for its location.
std::size_t field_offset(std::string_view header, std::string_view name, std::size_t from = 0) {
    // `from` must be the start of a line, because a name is only compared at `pos` and after each
    // newline. A name in the middle of another field's value is therefore not a match. The
    // header's size is returned for "not found".
    std::size_t pos = from;
    while (pos < header.size()) {
        // The size test comes first so that header[pos + name.size()] stays inside the text, even
        // on a short last line.
        if (header.size() - pos > name.size() && header[pos + name.size()] == ':' &&
            same_ignoring_case(header.substr(pos, name.size()), name))
            return pos;
        const std::size_t end = header.find('\n', pos);
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return header.size();
}

// The charset parameter of a MIME type ("text/plain; charset=UTF-8"), or
// nothing when there is none; `repeated` says whether a second one follows.
std::optional<std::string> charset_of(std::string_view type, bool &repeated) {
    std::optional<std::string> found;
    repeated = false;
    std::size_t pos = type.find(';');
    while (pos != std::string_view::npos) {
        const std::size_t next = type.find(';', pos + 1);
        // For "text/plain; charset=UTF-8" the semicolon is at 10 and no other follows, so the
        // parameter is the rest, " charset=UTF-8"; the blank goes when the name is trimmed.
        const std::string_view parameter = type.substr(pos + 1, next == std::string_view::npos ? next : next - pos - 1);
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos && same_ignoring_case(trimmed(parameter.substr(0, equals)), "charset")) {
            std::string_view value = trimmed(parameter.substr(equals + 1));
            // Requiring two characters keeps a lone quote from counting as both the opening and
            // the closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            // The first value is kept; later ones only set the flag, whether or not they agree
            // with it.
            if (found) repeated = true;
            else found = std::string(value);
        }
        pos = next;
    }
    return found;
}

// "fr", "fr_FR", "fr-CA" and "fr_FR.UTF-8" name the fr edition, in any
// case; an edition that declares its gettext language (zt: zh_TW) is named
// by that or by its locale.
std::string normalized(std::string_view tag) {
    std::string out;
    // Hyphens change everywhere in the tag, so "fr_FR.UTF-8" becomes "fr_fr.utf_8".
    for (char c : tag) out += c == '-' ? '_' : lower(c);
    return out;
}

bool names_edition(const std::string &language, const EditionProfile &edition) {
    const std::string tag = normalized(language);
    if (tag == edition.locale) return true;
    // A declared gettext language must match in full, so the prefix rule below is not tried for
    // such an edition.
    if (!edition.po_language.empty()) return tag == normalized(edition.po_language);
    // The part before the first separator must equal the whole locale: "fr_ca" gives "fr" and
    // matches fr, while "fra_fr" gives "fra" and does not. A tag without a separator was already
    // compared in full above.
    const std::size_t end = tag.find_first_of("_.@");
    return end != std::string::npos && tag.compare(0, end, edition.locale) == 0;
}

} // namespace

void check_po_header(const PoFile &po, const EditionProfile *edition, Diagnostics &diags) {
    if (po.unreadable) return;
    // With a null edition the header is optional, so its absence passes silently.
    if (!po.has_header) {
        if (edition != nullptr)
            diags.error(po.path, Location{1, 1}, "no header entry (msgid \"\" with the Content-Type and Language)");
        return;
    }
    // An absent field has no offset of its own, so its error is placed at the entry's keyword
    // instead.
    auto field_at = [&](const std::string &name) {
        const std::size_t offset = field_offset(po.header, name);
        return offset < po.header.size() ? po.header_source.at(offset) : po.header_source.keyword();
    };
    // Tools disagree on which of two fields counts: one of each, or an error.
    auto given_once = [&](const std::string &name) {
        const std::size_t first = field_offset(po.header, name);
        const std::size_t line_end = po.header.find('\n', first);
        if (first >= po.header.size() || line_end == std::string_view::npos) return true;
        // The second search starts just past the first field's newline, which keeps `from` at the
        // start of a line. The error then points at the second field, not the first.
        const std::size_t second = field_offset(po.header, name, line_end + 1);
        if (second >= po.header.size()) return true;
        diags.error(po.path, po.header_source.at(second), "the header gives " + name + " twice; keep one");
        return false;
    };
    const bool one_type = given_once("Content-Type");
    const bool one_language = edition == nullptr || given_once("Language");
    const std::string type = header_field(po.header, "Content-Type");
    bool repeated_charset = false;
    const std::optional<std::string> charset = charset_of(type, repeated_charset);
    // The branches run from the most basic fault to the subtlest, so at most one Content-Type
    // error comes out of this chain.
    if (!one_type) {
        // already said: which of the two counts is not ours to guess
    } else if (type.empty()) {
        diags.error(po.path, field_at("Content-Type"),
                    "the header has no Content-Type; declare \"Content-Type: text/plain; charset=UTF-8\"");
    } else if (!charset) {
        diags.error(po.path, field_at("Content-Type"), "the header's Content-Type names no charset; declare charset=UTF-8");
    } else if (!same_ignoring_case(*charset, "UTF-8")) {
        diags.error(po.path, field_at("Content-Type"),
                    "the header declares charset=" + *charset + "; the catalogs are UTF-8 (charset=UTF-8)");
    } else if (repeated_charset) {
        diags.error(po.path, field_at("Content-Type"), "the header's Content-Type names its charset twice; keep one");
    } else {
        // gettext takes the charset from the first "charset=" of the whole
        // header, in those letters, up to a blank or the line's end.
        const std::size_t at = po.header.find("charset=");
        // The 8 is the length of "charset=". This exact search can miss what charset_of accepted,
        // such as "Charset = UTF-8", or hit an earlier field that holds the same letters.
        const std::string_view value = at == std::string_view::npos ? std::string_view{} : po.header.substr(at + 8);
        // Quotes and semicolons stay in what is read, so "UTF-8;" fails the comparison below. A
        // tab also ends the read, but is then refused as a terminator.
        const std::string_view read = value.substr(0, value.find_first_of(" \t\n"));
        if (at == std::string_view::npos)
            diags.error(po.path, field_at("Content-Type"),
                        "gettext finds no \"charset=\" in the header (it looks for those letters, in lower case, "
                        "with nothing between them) and refuses the file; write charset=UTF-8");
        else if (!same_ignoring_case(read, "UTF-8") || (read.size() < value.size() && value[read.size()] == '\t'))
            diags.error(po.path, po.header_source.at(at),
                        "gettext reads the charset from the first \"charset=\" of the header, and this one gives \"" +
                            std::string(value.substr(0, std::min<std::size_t>(value.find('\n'), 40))) +
                            "\", which is not UTF-8 followed by a blank or the line's end; declare charset=UTF-8 "
                            "only in the Content-Type");
    }
    if (edition == nullptr || !one_language) return;
    const std::string language = header_field(po.header, "Language");
    if (language.empty())
        diags.error(po.path, field_at("Language"), "the header must name its Language (" + edition->locale + ")");
    else if (!names_edition(language, *edition))
        diags.error(po.path, field_at("Language"),
                    "the header's Language is " + language + ", but this is the catalog of the " + edition->locale +
                        " edition (" + edition->language + ")");
}

} // namespace qzcc
