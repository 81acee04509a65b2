/*
 * Compares the new content with the file already at path, returns early on a match, and otherwise
 * writes a temporary and renames it over path.
 */
#include "output_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace resgen {

bool write_output(const std::string &path, const std::string &content, std::string &error) {
    {
        std::ifstream old(path, std::ios::binary);
        if (old && std::string(std::istreambuf_iterator<char>(old), {}) == content) return true;
    }
    // Staying in the same directory keeps the rename within one file system; the process id
    // separates concurrent runs.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush()) {
            std::remove(temporary.c_str());
            error = path + ": cannot write";
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = path + ": cannot rename the output into place";
        return false;
    }
    return true;
}

} // namespace resgen
