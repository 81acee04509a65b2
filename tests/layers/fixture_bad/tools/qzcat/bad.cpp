#include "qzresgen/version_block.h"
#include "rules/po_file.h"
