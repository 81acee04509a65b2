// qzcat version: what it prints is what the module holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "build_identity.h"
#include "loaded_module.h"
#include "run_command.h"

namespace {

// The variables are set as a prefix of the shell command, so they apply to that one run. `args` is
// not quoted, so the shell splits it into words.
std::string qzcat(const std::string &args) {
    using testing_host::shell_quoted;
    return "QZLEX_MODULE_DIR=" + shell_quoted(built_modules::directory()) +
           " QZLEX_CATALOG_DIR=" + shell_quoted(built_modules::catalog_dir()) + " " + shell_quoted(QZLEX_TEST_QZCAT) +
           " " + args;
}

// Reads the record straight from the loaded module and expects the tool's printout to show the
// same values, so the test needs no fixed release or build time.
TEST(QzcatVersion, PrintsTheRecordAndTheResourceOfTheModule) {
    qzlex731::hostkit::ModuleLibrary library;
    testing_host::load_module(library, "qzlex731ko");
    auto copy = reinterpret_cast<QzVersionRecordFn>(library.symbol(QZ_EXPORT_VERSION_RECORD));
    ASSERT_NE(copy, nullptr);
    VersionRecord r;
    copy(&r);

    const auto result = testing_host::run_command(qzcat("version ko"));
    ASSERT_EQ(result.status, 0) << result.err;
    auto s = build_identity::settings();
    // Each entry is searched for as a substring, so order is not checked. The newline after
    // build_time keeps a longer number from matching. The CompanyName slot is the text's length
    // plus one: a name of 10 characters gives slot 11.
    const std::string expected[] = {
        "release_id               \"" + std::string(r.release_id) + "\"",
        "build_time               " + std::to_string(r.build_time) + "\n",
        "build_time_text          \"" + std::string(r.build_time_text) + "\"",
        "hotfix_stamp             \"" + std::string(r.hotfix_stamp) + "\"",
        "empty_text_3             \"\"",
        "reserved_tail            9 slots, all zero",
        "InternalName           \"qzlex731ko\" (slot 25)",
        "OriginalFilename       \"" + build_identity::file_name("qzlex731ko") + "\" (slot 25)",
        "CompanyName            \"" + s["company_name"] + "\" (slot " +
            std::to_string(s["company_name"].size() + 1) + ")",
        "dwFileType               0x00000001",
        "Translation              0x0000 0x0000",
        "String table \"040904e4\"",
    };
    // EXPECT rather than ASSERT lets one run list every missing line.
    for (const std::string &e : expected)
        EXPECT_NE(result.out.find(e), std::string::npos) << "missing: " << e << "\n" << result.out;
}

// The two failures have different statuses: 2 for a locale the tool does not know, 1 for a known
// one whose module cannot be loaded.
TEST(QzcatVersion, NamesAnUnknownLocaleOrAMissingModule) {
    const auto unknown = testing_host::run_command(qzcat("version xx"));
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown locale 'xx'"), std::string::npos) << unknown.err;

    // The catalog directory stays real, so only the module is missing. The expected path stops
    // before the file suffix, which is a build setting.
    const auto missing = testing_host::run_command(
        "QZLEX_MODULE_DIR=/nonexistent QZLEX_CATALOG_DIR=" + testing_host::shell_quoted(built_modules::catalog_dir()) +
        " " + testing_host::shell_quoted(QZLEX_TEST_QZCAT) + " version en");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("/nonexistent/qzlex731en"), std::string::npos) << missing.err;
}

} // namespace
