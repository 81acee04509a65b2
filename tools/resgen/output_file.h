// Writes an output through a temporary file and a rename, so that a failed
// run never leaves a partial file; an unchanged output keeps its time stamp
// and the build does not redo what depends on it.
#pragma once

#include <string>

namespace resgen {

bool write_output(const std::string &path, const std::string &content, std::string &error);

} // namespace resgen
