#include "qzcc/commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>

#include "rules/diagnostics.h"
#include "notation/directives.h"
#include "rules/edition.h"
#include "rules/edition_profile.h"
#include "rules/master.h"
#include "output_file/output_file.h"
#include "rules/po_file.h"
#include "qzlex731.h"
#include "qzcc/table_writer.h"
#include "common/text_escape.h"

namespace qzcc {
namespace {

int build(const BuildRequest &request) {
    Diagnostics diags;
    auto failed = [&] {
        output_file::remove_if_written_by_us(request.output, table_source_marker);
        return finish(diags, "nothing written");
    };
    const std::string refusal = output_file::refusal(request.output, {request.master, request.editions, request.po});
    if (!refusal.empty()) {
        // Not ours to remove: the output names something else.
        diags.error(request.output, 0, "the output " + refusal);
        return finish(diags, "nothing written");
    }
    const Master master = load_master(request.master, {request.fixture}, diags);
    const std::vector<EditionProfile> profiles = read_profiles(request.editions, diags);
    const EditionProfile *profile = find_profile(profiles, request.locale);
    if (profile == nullptr) {
        if (!diags.has_errors() || !profiles.empty())
            diags.error(request.editions, 0, "no edition \"" + request.locale + "\" in the table");
        return failed();
    }
    // Only the master's own language is made from the master alone; any
    // other edition without its PO file would ship every text in English.
    if (request.po.empty() && !request.fixture && !diags.has_errors() && profile->locale != master.language) {
        diags.error(request.editions, profile->line,
                    "edition " + profile->locale + " has no PO file (--po); only the master's language (" +
                        (master.language.empty() ? std::string("none") : master.language) +
                        ") is built without one, so make " + profile->locale + ".po with msginit");
        return failed();
    }
    PoFile po;
    if (!request.po.empty()) po = read_po(request.po, diags);
    const Edition edition = compose_edition(master, request.po.empty() ? nullptr : &po, *profile, diags);
    if (diags.has_errors()) return failed();
    // The inputs by file name alone: the tables, and so the debug info of
    // the module (which may hold a checksum of its sources), must not depend
    // on where the source and build trees lie; a pseudo edition's catalog
    // lies in the build tree.
    std::string provenance = std::filesystem::path(request.master).filename().string();
    if (!request.po.empty()) provenance += " and " + std::filesystem::path(request.po).filename().string();
    std::string error;
    const auto tables = [&](const output_file::Sink &sink) { render_tables(edition, provenance, sink); };
    if (!output_file::write_if_changed(request.output, tables, error)) {
        // The helper's message is "PATH: cannot write: reason".
        diags.error(request.output, 0, error.substr(std::min(error.size(), request.output.size() + 2)));
        return failed();
    }
    return finish(diags);
}

} // namespace

int run_build(const BuildRequest &request) {
    try {
        return build(request);
    } catch (const std::bad_alloc &) {
        // Nothing half-checked is left for the build to compile.
        output_file::remove_if_written_by_us(request.output, table_source_marker);
        // Thrown on so that the caller still learns of the failure; only the cleanup is done here.
        throw;
    }
}

int run_number(const std::string &master_path, const std::vector<std::string> &keys) {
    // Every argument is read before anything is printed: a usage error
    // leaves no half answer.
    std::vector<int> numbers;
    for (const std::string &k : keys) {
        std::string problem;
        const std::optional<int> key = parse_message_key(k, problem);
        if (!key) {
            std::cerr << "qzcc: " << problem << "\n";
            return 2;
        }
        numbers.push_back(*key);
    }
    Diagnostics diags;
    const Master master = load_master(master_path, {}, diags);
    if (diags.has_errors()) return finish(diags);
    int status = 0;
    for (int key : numbers) {
        const MasterEntry *e = master.find(MESSAGE_SET_NUMBER, key);
        if (e == nullptr) {
            std::cerr << "qzcc: no key " << key << " in " << common::escape_bytes(master_path) << "\n";
            status = 1;
            continue;
        }
        // Written raw: the texts are the host's formats, never ours.
        const EnglishForm form = english_form(e->text);
        const std::string line = form.text + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        if (form.kept_plain)
            std::cerr << "qzcc: note: key " << key
                      << " has one argument directive; an edition keeps it in the plain form shown\n";
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("qzcc: standard output");
        return 1;
    }
    return status;
}

int run_editions(const std::string &editions, const std::string *expected, const std::string *expected_pseudo) {
    Diagnostics diags;
    const std::vector<EditionProfile> profiles = read_profiles(editions, diags);
    if (diags.has_errors()) return finish(diags);
    std::string list, released, pseudo, lines;
    auto add = [](std::string &to, const std::string &locale) { to += (to.empty() ? "" : ",") + locale; };
    for (const EditionProfile &p : profiles) {
        add(list, p.locale);
        add(p.pseudo ? pseudo : released, p.locale);
        lines += p.locale + "\n";
    }
    auto differs = [&](const std::string &want, const std::string &found, const char *what) {
        if (want == found) return false;
        std::cerr << common::escape_bytes(editions) << ": error: the build makes the " << what << " \""
                  << common::escape_bytes(want) << "\", the table lists \"" << found << "\"; configure again\n";
        return true;
    };
    if (expected != nullptr && expected_pseudo != nullptr) {
        const bool wrong = differs(*expected, released, "editions");
        return differs(*expected_pseudo, pseudo, "pseudo editions") || wrong ? 1 : 0;
    }
    if (expected != nullptr) return differs(*expected, list, "editions") ? 1 : 0;
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("qzcc: standard output");
        return 1;
    }
    return 0;
}

} // namespace qzcc
