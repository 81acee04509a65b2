// Where the host-side programs find the modules and the catalog sources:
//  1. QZLEX_MODULE_DIR / QZLEX_CATALOG_DIR, when set;
//  2. in a build tree, the folders named in qzlex731-build-paths.txt, which
//     the build writes beside its programs and which is never installed;
//  3. otherwise beside the program as installed: the install layout's
//     relative path from the program's folder, fixed at configure time.
// No program carries a build-tree path of its own. On Windows each comes
// with '\\' as its separator.
#pragma once

#include <string>

namespace qzlex731::hostkit {

std::string module_directory();
std::string catalog_directory();

// The folder that holds the running program, empty when it is unknown.
std::string program_directory();

} // namespace qzlex731::hostkit
