// A plain transcription of the module's lookup, kept only as the
// benchmark's reference: the same tables and the same steps, with the
// bounds updated by an ordinary if/else, as the algorithm reads. The module
// visits the same rows in the same order but without the data-dependent
// branch; this is what that saves.
#include "qzlex731.h"

namespace {

const char *const texts[167] = {
#include "texts.inc"
};

struct Tables {
    SetDirectory directory;
    CatalogEntry rows[168];
};

constexpr Tables make_tables() {
    Tables t{};
    for (int set = 0; set <= MAX_SET_NUMBER; ++set) {
        t.directory.first_row[set] = -1;
        t.directory.row_count[set] = 0;
    }
    t.directory.first_row[1090] = 0;
    t.directory.row_count[1090] = 167;
    for (int i = 0; i < 167; ++i) t.rows[i] = CatalogEntry{1090, static_cast<int16_t>(i + 1), 0, texts[i]};
    t.rows[167] = CatalogEntry{0, 0, 0, nullptr};
    return t;
}

constinit const Tables tables = make_tables();

} // namespace

extern "C" __attribute__((visibility("default"))) QzStatus
qzbench_plain_get_text(CatalogHandle *handle, const char **text_out, int32_t set, int32_t key) {
    if (handle == nullptr) return STATUS_NO_HANDLE;
    if (static_cast<uint32_t>(set) > static_cast<uint32_t>(MAX_SET_NUMBER) || key < 0) {
        *text_out = nullptr;
        return STATUS_NOT_FOUND;
    }
    const int32_t count = tables.directory.row_count[set];
    int32_t lo = tables.directory.first_row[set];
    if (count == 0 || lo < 0) {
        *text_out = nullptr;
        return STATUS_NOT_FOUND;
    }
    int32_t hi = lo + count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t row_key = tables.rows[mid].key;
        if (key < row_key) {
            hi = mid - 1;
        } else if (key > row_key) {
            lo = mid + 1;
        } else {
            const char *text = tables.rows[mid].text;
            if (text[0] == '\0') break;
            *text_out = text;
            return STATUS_OK;
        }
    }
    *text_out = nullptr;
    return STATUS_NOT_FOUND;
}
