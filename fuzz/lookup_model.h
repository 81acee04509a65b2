// The lookup contract as a plain model: what get_text and has_set must
// answer for any set and key, given the rows the catalog compiler made for
// a module. Deliberately the naive reading of the contract (a map, no
// search), so that it shares nothing with the module's code.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace fuzz {

class LookupModel {
public:
    void add_row(int32_t set, int32_t key, std::string text);

    // The text get_text must hand out, or null where it must say not found:
    // a set outside 0..1090, a negative key, no row, or an empty text.
    const std::string *find(int32_t set, int32_t key) const;
    // A set counts as present when it has rows, even if every text is empty.
    bool has_set(int32_t set) const;

private:
    std::map<std::pair<int32_t, int32_t>, std::string> rows_;
    std::set<int32_t> sets_;
};

// The model of a real edition, composed from the master and its PO file.
LookupModel edition_model(const std::string &locale);
// The model of the fixture module, from tests/fixtures/sparse_tables.pot.
LookupModel fixture_model();

} // namespace fuzz
