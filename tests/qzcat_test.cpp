// qzcat as a user runs it: texts printed raw, and clear errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "built_modules.h"
#include "run_command.h"

namespace {

using testing_host::CommandResult;

CommandResult qzcat(const std::string &args, const std::string &env = "") {
    return testing_host::run_command(env + " " + QZLEX_TEST_QZCAT + " " + args);
}

TEST(Qzcat, PrintsOneTextRaw) {
    const CommandResult r = qzcat("en 3");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "CLI error trying to establish connection: %s\n");
    // %n and %@ll would mean something to printf; they come out verbatim.
    EXPECT_EQ(qzcat("en 167").out, "%s %n %n      Rows failed         : %@ll\n");
}

TEST(Qzcat, DumpsAWholeEdition) {
    const CommandResult r = qzcat("dump en");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 167);
    EXPECT_EQ(r.out.rfind("1\t%s table does not exist: %31b.%.31s\n", 0), 0u);
}

TEST(Qzcat, ErrorsAreClearAndFail) {
    struct Case {
        std::string args, env, message;
    };
    const Case cases[] = {
        {"xx 1", "", "unknown locale 'xx'"},
        {"en 168", "", "key 168 not found in"},
        {"en abc", "", "'abc' is not a key number"},
        {"en 1", "QZLEX_MODULE_DIR=/nonexistent", "no module file /nonexistent/qzlex731en.so (looked in /nonexistent"},
    };
    for (const Case &c : cases) {
        const CommandResult r = qzcat(c.args, c.env);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
}

TEST(Qzcat, NumberAndCheckServeTranslators) {
    EXPECT_EQ(qzcat("number 1").out, "%#1s table does not exist: %#2,31b.%#3,.31s\n");
    const CommandResult bad = qzcat(std::string("check ") + QZLEX_TEST_SOURCE_DIR + "/fixtures/edition/argument_order.po");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("no edition \"argument_order\""), std::string::npos) << bad.err;
    const CommandResult good = qzcat(std::string("check ") + QZLEX_TEST_CATALOG_DIR + "/de.po");
    EXPECT_EQ(good.status, 0) << good.err;
}

} // namespace

namespace {

TEST(Qzcat, StatsAndShowCoverEveryBuiltEdition) {
    const CommandResult stats = qzcat("stats");
    EXPECT_EQ(stats.status, 0) << stats.err;
    EXPECT_NE(stats.out.find("de      German               qzlex731de            5              13               149"),
              std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find("en      English              qzlex731en            0               0               167"),
              std::string::npos) << stats.out;
    const CommandResult show = qzcat("show 26");
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("en  Unable to set isolation level to %@*s.%n %s.\n"), std::string::npos);
    EXPECT_NE(show.out.find("fr  Unable to set isolation level to %@#1*#2s.%n %#3s.\n"), std::string::npos);
    // One line per edition of the editions table.
    EXPECT_EQ(static_cast<std::size_t>(std::count(show.out.begin(), show.out.end(), '\n')),
              built_modules::locales().size());
}

} // namespace
