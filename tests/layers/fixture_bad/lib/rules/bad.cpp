#include "qzcc/commands.h"
