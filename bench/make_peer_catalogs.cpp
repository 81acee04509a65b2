// make_peer_catalogs OUT_DIR LOCALE
//
// Reads the 167 texts of one built edition (and of the English edition, for
// the gettext message ids) through the modules themselves, and writes the
// same texts in the source forms of the other catalog systems and of the
// benchmark's own reference libraries:
//   qzlexbench.msg        gencat source, set 1090
//   qzlexbench.po         gettext catalog, one msgctxt per key
//   qzlexbench.txt        ICU resource bundle source, keys k001..k167
//   texts.inc             the texts as C string literals, in key order
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "qzlex731/hostkit/malloc_host.h"
#include "qzlex731/hostkit/module_library.h"
#include "qzcat/locations.h"

namespace {

std::vector<std::string> read_edition(const std::string &locale) {
    qzlex731::hostkit::ModuleLibrary library;
    const std::string path = qzlex731::hostkit::module_directory() + "/" + qzlex731::hostkit::module_file_name(locale);
    if (!library.load(path, qzlex731::hostkit::module_name(locale))) {
        std::fprintf(stderr, "make_peer_catalogs: %s\n", library.error().c_str());
        return {};
    }
    library.qzextent(qzlex731::hostkit::malloc_host());
    CatalogHandle *handle = library.create(nullptr);
    std::vector<std::string> texts;
    for (int32_t key = FIRST_MESSAGE_KEY; handle != nullptr && key <= LAST_MESSAGE_KEY; ++key) {
        const char *text = nullptr;
        if (handle->get_text(handle, &text, MESSAGE_SET_NUMBER, key) != STATUS_OK) return {};
        texts.emplace_back(text);
    }
    if (handle != nullptr) handle->destroy(handle);
    return texts;
}

// Escapes for a C, PO or ICU string literal: backslash and double quote.
std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// gencat reads a backslash as an escape and ends a message at the line end.
std::string gencat_text(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR LOCALE\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const auto texts = read_edition(argv[2]);
    const auto english = read_edition("en");
    if (texts.size() != MESSAGE_KEY_COUNT || english.size() != MESSAGE_KEY_COUNT) {
        std::fprintf(stderr, "make_peer_catalogs: cannot read the %s and en editions\n", argv[2]);
        return 1;
    }
    std::ofstream msg(dir + "/qzlexbench.msg"), po(dir + "/qzlexbench.po"),
        icu(dir + "/qzlexbench.txt"), inc(dir + "/texts.inc");
    msg << "$quote\n$set " << MESSAGE_SET_NUMBER << "\n";
    po << "msgid \"\"\nmsgstr \"\"\n"
          "\"Project-Id-Version: qzlexbench\\n\"\n\"PO-Revision-Date: 2000-01-01 00:00+0000\\n\"\n"
          "\"Last-Translator: none\\n\"\n\"Language-Team: none\\n\"\n\"Language: " << argv[2] << "\\n\"\n"
          "\"MIME-Version: 1.0\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
          "\"Content-Transfer-Encoding: 8bit\\n\"\n\n";
    icu << "qzlexbench:table(nofallback) {\n";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t key = i + FIRST_MESSAGE_KEY;
        msg << key << ' ' << gencat_text(texts[i]) << '\n';
        po << "msgctxt \"" << MESSAGE_SET_NUMBER << ":" << key << "\"\nmsgid " << quoted(english[i]) << "\nmsgstr "
           << quoted(texts[i]) << "\n\n";
        char name[8];
        std::snprintf(name, sizeof name, "k%03zu", key);
        icu << "  " << name << " { " << quoted(texts[i]) << " }\n";
        inc << quoted(texts[i]) << ",\n";
    }
    icu << "}\n";
    // The English ids too, for the gettext lookups.
    std::ofstream ids(dir + "/english_ids.inc");
    for (std::size_t i = 0; i < english.size(); ++i)
        ids << "\"" << MESSAGE_SET_NUMBER << ":" << i + FIRST_MESSAGE_KEY << "\\004\" " << quoted(english[i]) << ",\n";
    return msg && po && icu && inc && ids ? 0 : 1;
}
