// A test's view of one built module: loaded by file name through the
// platform loader, unloaded when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "built_modules.h"
#include "module_library.h"

namespace testing_host {

inline void load_module(hostkit::ModuleLibrary &library, const std::string &module) {
#if defined(_WIN32)
    const std::string file = module + ".dll";
#else
    const std::string file = module + ".so";
#endif
    ASSERT_TRUE(library.load(built_modules::path_of(file), module)) << library.error();
}

} // namespace testing_host
