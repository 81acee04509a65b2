// A catalog as gettext's own tools read it, sharing nothing with the
// catalog compiler: msgcat and msgattrib say whether gettext takes the file
// at all, msgattrib drops the fuzzy and obsolete entries, and msgexec hands
// out each entry that is left. Needs QZLEX_TEST_MSGCAT, QZLEX_TEST_MSGATTRIB
// and QZLEX_TEST_MSGEXEC.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "run_command.h"

namespace gettext_reading {

struct Entry {
    std::string msgid, msgstr;
};

struct Reading {
    bool refused = false; // some tool failed on the file
    std::string errors;   // what the tools said
    std::map<std::string, Entry> entries; // live, not fuzzy, by msgctxt; the header left out
    std::vector<std::string> repeated;    // msgctxts read twice (gettext refuses that itself)
};

using testing_host::shell_quoted;

// Reads `po` through gettext; `scratch` names a file it may write and
// remove (a process of its own each: the tests run at once).
inline Reading read(const std::string &po, const std::string &scratch, bool keep_fuzzy = false) {
    Reading reading;
    const testing_host::CommandResult cat =
        testing_host::run_command(shell_quoted(QZLEX_TEST_MSGCAT) + " -o /dev/null " + shell_quoted(po));
    if (cat.status != 0) {
        reading.refused = true;
        reading.errors += cat.err;
    }
    std::filesystem::remove(scratch);
    const testing_host::CommandResult kept = testing_host::run_command(
        shell_quoted(QZLEX_TEST_MSGATTRIB) + (keep_fuzzy ? "" : " --no-fuzzy") + " --no-obsolete -o " +
        shell_quoted(scratch) + " " + shell_quoted(po));
    if (kept.status != 0) {
        reading.refused = true;
        reading.errors += kept.err;
        return reading;
    }
    if (!std::filesystem::exists(scratch)) return reading; // nothing left: msgattrib writes no file
    // Three NUL-terminated fields per entry: msgctxt, msgid, msgstr.
    const std::string print = R"(printf '%s\000%s\000' "$MSGEXEC_MSGCTXT" "$MSGEXEC_MSGID"; cat; printf '\000')";
    const testing_host::CommandResult r = testing_host::run_command(
        shell_quoted(QZLEX_TEST_MSGEXEC) + " -i " + shell_quoted(scratch) + " sh -c " + shell_quoted(print));
    std::filesystem::remove(scratch);
    if (r.status != 0) {
        reading.refused = true;
        reading.errors += r.err;
        return reading;
    }
    std::vector<std::string> fields;
    for (std::size_t from = 0, nul; (nul = r.out.find('\0', from)) != std::string::npos; from = nul + 1)
        fields.push_back(r.out.substr(from, nul - from));
    if (fields.size() % 3 != 0) {
        reading.refused = true;
        reading.errors += "msgexec's output is not three fields per entry\n";
        return reading;
    }
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
        if (fields[i + 1].empty()) continue; // the header
        if (!reading.entries.emplace(fields[i], Entry{fields[i + 1], fields[i + 2]}).second)
            reading.repeated.push_back(fields[i]);
    }
    return reading;
}

// A scratch file name of this process's own.
inline std::string scratch_file(const std::string &dir, const std::string &name) {
    return dir + "/gettext_" + std::to_string(::getpid()) + "_" + name;
}

} // namespace gettext_reading
