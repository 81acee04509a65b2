#include "output_file/output_file.h"
#include "rules/po_file.h"
