/*
 * Prints what a module file says about its own version, as aligned text on stdout, with failures
 * going to complain. show_version reads the file once and parses the version resource from those
 * bytes, then asks whether this system can load the module. Only if it can is the module loaded
 * and its exported function called to fill a VersionRecord. The record is printed first and the
 * resource after it, so a resource error found early is held back until the end.
 */
#include "qzcat/version_view.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "qzcat/load_probe.h"
#include "binfmt/module_file.h"
#include "common/native_path.h"
#include "qzcat/output.h"
#include "qzlex731/hostkit/module_library.h"
#include "binfmt/pe_file.h"
#include "common/text_escape.h"
#include "binfmt/version_block.h"

namespace qzcat {
namespace {

// Texts come from a file: anything but printable ASCII is shown escaped.
std::string shown(const std::string &s) { return "\"" + common::escape_bytes(s, common::Shown::ascii_quoted) + "\""; }

// The name is padded to 24 columns but never cut; a longer one pushes its value to the right.
void line(const std::string &name, const std::string &value) {
    std::printf("  %-24s %s\n", name.c_str(), value.c_str());
}

std::string hex32(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%08X", v);
    return s;
}

// The text fields stand in two tables because the numeric build_time is printed between them.
void print_record(const VersionRecord &r) {
    std::printf("Build record (qzvercn1, %u bytes)\n", VERSION_RECORD_SIZE);
    const struct {
        const char *name;
        const char *text;
    } before[] = {{"release_id", r.release_id},
                  {"source_branch", r.source_branch},
                  {"empty_text_1", r.empty_text_1}},
      after[] = {{"label_1", r.label_1},
                 {"token_1", r.token_1},
                 {"label_2", r.label_2},
                 {"token_2", r.token_2},
                 {"empty_text_2", r.empty_text_2},
                 {"version_text", r.version_text},
                 {"separator_text", r.separator_text},
                 {"empty_text_3", r.empty_text_3},
                 {"hotfix_stamp", r.hotfix_stamp},
                 {"token_3", r.token_3},
                 {"image_description_stamp", r.image_description_stamp},
                 {"platform_code", r.platform_code},
                 {"build_time_text", r.build_time_text}};
    // A null pointer must not reach std::string. It prints as (null) without quotes, which keeps
    // it apart from an empty text, shown as "".
    auto text = [](const char *t) { return t == nullptr ? std::string("(null)") : shown(t); };
    for (const auto &f : before) line(f.name, text(f.text));
    line("build_time", std::to_string(r.build_time));
    for (const auto &f : after) line(f.name, text(f.text));
    // Counts the slots in use without printing their values. The 9 in both messages is written by
    // hand and has to follow the length of reserved_tail.
    int nonzero = 0;
    for (uint64_t v : r.reserved_tail) nonzero += v != 0;
    line("reserved_tail", nonzero == 0 ? "9 slots, all zero"
                                       : std::to_string(nonzero) + " of 9 slots not zero");
}

void print_resource(const binfmt::VersionInfo &v, const char *where) {
    std::printf("\nVersion resource (%s, %zu bytes)\n", where, v.size);
    static const char *const names[13] = {
        "dwSignature",  "dwStrucVersion", "dwFileVersionMS", "dwFileVersionLS",
        "dwProductVersionMS", "dwProductVersionLS", "dwFileFlagsMask", "dwFileFlags",
        "dwFileOS", "dwFileType", "dwFileSubtype", "dwFileDateMS", "dwFileDateLS"};
    // Each word packs two 16-bit numbers, high half first: ms 0x00010002 and ls 0x00030004 give
    // 1.2.3.4.
    auto four = [](uint32_t ms, uint32_t ls) {
        return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
               std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
    };
    for (int i = 0; i < 13; ++i) {
        std::string value = hex32(v.fixed[i]);
        // The dotted form needs both words of a pair, so it is added to the second one, the LS
        // word.
        if (i == 3) value += " (" + four(v.fixed[2], v.fixed[3]) + ")";
        if (i == 5) value += " (" + four(v.fixed[4], v.fixed[5]) + ")";
        line(names[i], value);
    }
    std::string table;
    for (const binfmt::VersionString &s : v.strings) {
        // A heading appears when the table name differs from the previous string's; the assignment
        // inside the call remembers the new name. Strings of one table must be adjacent, or its
        // heading is repeated.
        if (s.table != table) std::printf("  String table %s\n", shown(table = s.table).c_str());
        std::printf("    %-22s %s (slot %u)\n", common::escape_bytes(s.key, common::Shown::ascii_only).c_str(), shown(s.value).c_str(),
                    unsigned{s.slot_width});
    }
    // The low half is printed first: 0x04B00409 becomes 0x0409 0x04B0.
    for (uint32_t t : v.translations) {
        char pair[32];
        std::snprintf(pair, sizeof pair, "0x%04X 0x%04X", t & 0xFFFF, t >> 16);
        line("Translation", pair);
    }
}

} // namespace

int show_version(const std::string &given) {
    // The resource and the record come from one file: the one the loader is handed.
    const std::string path = qzlex731::hostkit::loader_path(given);
    std::string error;
    const auto bytes = binfmt::read_module_file(path, error);
    if (!bytes) {
        complain(error);
        return 1;
    }
    // Both parsing steps report into this one string, so it holds the reason whichever of them
    // leaves info empty.
    std::string resource_error;
    const auto block = binfmt::version_resource(*bytes, resource_error);
    std::optional<binfmt::VersionInfo> info;
    if (block) info = binfmt::read_version_info(*block, resource_error);

    const auto refusal = binfmt::check_loadable(*bytes);
    // A foreign module passes, since its resource can still be shown; any other refusal ends here,
    // before anything is printed.
    if (refusal && !refusal->foreign) {
        complain(path + ": " + refusal->reason);
        return 1;
    }
    std::printf("%s  %s\n\n", common::escape_bytes(native_path::to_utf8(native_path::from_utf8(path).stem())).c_str(),
                common::escape_bytes(path).c_str());
    if (refusal) {
        // The resource is read from the file on any platform; the record
        // needs the module loaded, which only its own platform can do.
        std::printf("Build record: not read: the file is %s, which this system cannot load (%s)\n",
                    binfmt::describe_module(*bytes).c_str(), common::escape_bytes(refusal->reason).c_str());
    }
    // A record that cannot be read still leaves the resource to show.
    int status = 0;
    if (!refusal) {
        qzlex731::hostkit::ModuleLibrary library;
        // A fault found here skips the load altogether through the short circuit below.
        const std::string fault = loader_fault(path);
        auto copy = fault.empty() && library.load(path, "")
                        ? reinterpret_cast<QzVersionRecordFn>(library.symbol(QZ_EXPORT_VERSION_RECORD))
                        : nullptr;
        if (copy != nullptr) {
            VersionRecord record;
            copy(&record);
            // Printed while library is still in scope, so any text pointer into the module is
            // followed before library is destroyed.
            print_record(record);
        } else {
            // The causes are tested in the order the steps run: the early fault, a loaded module
            // lacking the symbol, then the failed load.
            const std::string why = !fault.empty()     ? fault
                                    : library.loaded() ? "no entry point " QZ_EXPORT_VERSION_RECORD " in " + path
                                                       : library.error();
            std::printf("Build record: not read\n");
            complain(why);
            status = 1;
        }
    }
    if (!info) {
        complain(path + ": no version resource: " + resource_error);
        return 1;
    }
    print_resource(*info, binfmt::looks_like_pe(*bytes) ? "RT_VERSION" : ".qzversion");
    // Remarks are notes only and leave the status as it is.
    for (const std::string &r : info->remarks)
        complain("note: " + path + ": the version block breaks a layout rule: " + r);
    return status;
}

} // namespace qzcat
