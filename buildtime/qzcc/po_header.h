// The header entry of a catalog (msgid ""): what it must declare. Both the
// master and the editions are checked here, in one place.
#pragma once

#include "qzcc/diagnostics.h"
#include "qzcc/edition_profile.h"
#include "qzcc/po_file.h"

namespace qzcc {

// Content-Type must declare charset UTF-8 (in any case). With `edition`,
// the header is required and its Language must name that edition.
void check_po_header(const PoFile &po, const EditionProfile *edition, Diagnostics &diags);

} // namespace qzcc
