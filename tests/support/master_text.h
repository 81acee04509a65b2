// The live English text of a key, read from the project's master by the
// catalog rules: tests that need a text take it from here, so that a new
// wording in the master breaks none of them. Needs catalog_rules.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "built_modules.h"
#include "rules/diagnostics.h"
#include "rules/master.h"
#include "qzlex731.h"

namespace testing_host {

inline std::string master_text(int key) {
    qzcc::Diagnostics diags;
    const qzcc::Master master = qzcc::load_master(built_modules::catalog_dir() + "/messages.pot", {}, diags);
    const qzcc::MasterEntry *entry = master.find(MESSAGE_SET_NUMBER, key);
    EXPECT_TRUE(entry != nullptr) << "no key " << key << " in the master\n" << diags.render();
    return entry == nullptr ? std::string() : entry->text;
}

} // namespace testing_host
