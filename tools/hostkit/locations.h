// Where the host-side programs find the built modules and the catalog
// sources: QZLEX_MODULE_DIR / QZLEX_CATALOG_DIR when set, else beside an
// installed program (../lib/qzlex731, ../share/qzlex731), else the build tree.
#pragma once

#include <string>

namespace hostkit {

std::string module_directory();
std::string catalog_directory();

} // namespace hostkit
