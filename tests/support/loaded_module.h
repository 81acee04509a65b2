// A test's view of one built module: loaded by file name through the
// platform loader, unloaded when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "built_modules.h"
#include "qzlex731/hostkit/module_library.h"

namespace testing_host {

inline void load_module(qzlex731::hostkit::ModuleLibrary &library, const std::string &module) {
    ASSERT_TRUE(library.load(built_modules::path_of(module + QZ_MODULE_FILE_SUFFIX), module)) << library.error();
}

} // namespace testing_host
