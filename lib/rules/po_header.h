// The header entry of a catalog (msgid ""): what it must declare. Both the
// master and the editions are checked here, in one place.
#pragma once

#include "rules/diagnostics.h"
#include "rules/edition_profile.h"
#include "rules/po_file.h"

namespace qzcc {

// Content-Type must declare charset UTF-8 (in any case). With `edition`,
// the header is required and its Language must name that edition.
void check_po_header(const PoFile &po, const EditionProfile *edition, Diagnostics &diags);

} // namespace qzcc
