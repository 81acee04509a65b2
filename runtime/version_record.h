// The build record of this build. Its definition is generated once per
// build (buildtime/qzresgen) and linked unchanged into every edition.
#pragma once

#include "module_export.h"
#include "qzlex731.h"

namespace qzlex {

QZLEX_HIDDEN extern const VersionRecord version_record;

} // namespace qzlex
