#include "lookup_model.h"

#include <filesystem>

#include "rules/edition.h"
#include "fuzz_catalogs.h"
#include "rules/po_file.h"
#include "qzlex731.h"

namespace fuzz {

// A repeated (set, key) replaces the earlier text. Nothing is range-checked here: a row in set
// 1091 is stored, yet find and has_set refuse it.
void LookupModel::add_row(int32_t set, int32_t key, std::string text) {
    rows_[{set, key}] = std::move(text);
    sets_.insert(set);
}

// The pointer aims into the map, so it lasts only while the model does and that row is not
// replaced.
const std::string *LookupModel::find(int32_t set, int32_t key) const {
    if (set < 0 || set > MAX_SET_NUMBER || key < 0) return nullptr;
    auto it = rows_.find({set, key});
    if (it == rows_.end() || it->second.empty()) return nullptr;
    return &it->second;
}

bool LookupModel::has_set(int32_t set) const {
    return set >= 0 && set <= MAX_SET_NUMBER && sets_.count(set) != 0;
}

namespace {

LookupModel model_of(const qzcc::Edition &edition) {
    LookupModel model;
    for (const qzcc::EditionText &t : edition.texts) model.add_row(t.set, t.key, t.text);
    return model;
}

const qzcc::EditionProfile &profile_of(const std::string &locale) {
    const qzcc::EditionProfile *p = qzcc::find_profile(profiles(), locale);
    // fail must not return, because p is dereferenced next.
    if (p == nullptr) fail("fuzz: no edition " + locale + " in editions.txt");
    return *p;
}

} // namespace

LookupModel edition_model(const std::string &locale) {
    qzcc::Diagnostics diags;
    const std::string po_path = catalog_path(locale + ".po");
    const bool has_po = std::filesystem::exists(po_path);
    qzcc::PoFile po;
    if (has_po) po = qzcc::read_po(po_path, diags);
    const qzcc::Edition edition =
        qzcc::compose_edition(real_master(), has_po ? &po : nullptr, profile_of(locale), diags);
    // One check covers both reading and composing, so problems from either appear under the PO
    // path, even when no such file exists.
    die_on(diags, po_path.c_str());
    return model_of(edition);
}

LookupModel fixture_model() {
    qzcc::Diagnostics diags;
    qzcc::MasterOptions options;
    options.fixture = true;
    const qzcc::Master master =
        qzcc::load_master(std::string(QZLEX_FUZZ_FIXTURE_DIR) + "/sparse_tables.pot", options, diags);
    die_on(diags, "the fixture tables");
    const qzcc::Edition edition = qzcc::compose_edition(master, nullptr, profile_of("en"), diags);
    die_on(diags, "the fixture tables");
    return model_of(edition);
}

} // namespace fuzz
