/*
 * Turns a key=value file into a BuildSettings in two passes: the lines go into a map first, then
 * each known key is copied from the map to its field. Problems are gathered in `errors` so that
 * one run reports them together; only a file that cannot be read ends the work early. Success
 * means that `errors` is empty at the end, so a caller must pass in an empty vector.
 */
#include "qzresgen/build_settings.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "common/bounded_file.h"

namespace resgen {
namespace {

// CMake writes a dozen short lines; anything near this is not our file.
constexpr std::size_t max_settings_file_size = std::size_t{1} << 20;

// Tabs and carriage returns fail too, so a file with CRLF line ends gets an error for its
// settings. An empty string passes.
bool printable_ascii(const std::string &s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

} // namespace

std::string unreadable_input(const std::string &path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) return ec.message();
    if (std::filesystem::is_directory(status)) return "is a directory, not a file";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    return {};
}

bool read_settings(const std::string &path, BuildSettings &out, std::vector<std::string> &errors) {
    common::FileReadError failure;
    const auto content = common::read_bounded_file(path, max_settings_file_size, failure);
    if (!content) {
        errors.push_back(path + ": cannot read the build settings: " + failure.reason);
        return false;
    }
    std::istringstream in(*content);
    std::map<std::string, std::string> values;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Skipped lines still advance `number`, which keeps the line numbers in messages right.
        if (line.empty() || line[0] == '#') continue;
        const auto equals = line.find('=');
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (equals == std::string::npos) {
            errors.push_back(where + "expected key=value");
            continue;
        }
        // Only the first equals sign splits, so "a=b=c" gives key "a" and value "b=c". Blanks
        // around either part are kept.
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (!printable_ascii(value))
            errors.push_back(where + key + " holds a character outside printable ASCII");
        // A value with a bad character is stored as well, so that its key is not reported a second
        // time as absent. When a key is repeated, the last line wins.
        values[key] = value;
    }

    auto text = [&](const char *key, std::string &field) {
        auto it = values.find(key);
        if (it == values.end()) errors.push_back(path + ": no setting " + key);
        else field = it->second;
    };
    // Goes through `text`, so an absent key gives two messages: no setting, then not a number. The
    // whole value must be digits: 65535 is taken, while 65536, "-1" and "7 " are refused and leave
    // the field as it was.
    auto number = [&](const char *key, uint16_t &field) {
        std::string s;
        text(key, s);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value > 0xFFFF)
            errors.push_back(path + ": " + key + " '" + s + "' is not a 16-bit number");
        else field = static_cast<uint16_t>(value);
    };
    text("release_id", out.release_id);
    text("source_branch", out.source_branch);
    text("label_1", out.label_1);
    text("token_1", out.token_1);
    text("label_2", out.label_2);
    text("token_2", out.token_2);
    text("token_3", out.token_3);
    text("platform_code", out.platform_code);
    number("release_number", out.release_number);
    number("sub_release_number", out.sub_release_number);
    text("company_name", out.company_name);
    text("product_name", out.product_name);
    text("legal_notice", out.legal_notice);
    return errors.empty();
}

} // namespace resgen
