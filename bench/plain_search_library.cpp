// A plain transcription of the module's lookup, kept only as the
// benchmark's reference: the same tables and the same steps, with the
// bounds updated by an ordinary if/else, as the algorithm reads. The module
// visits the same rows in the same order but without the data-dependent
// branch; this is what that saves.
#include "qzlex731.h"

namespace {

const char *const texts[MESSAGE_KEY_COUNT] = {
#include "texts.inc"
};

struct Tables {
    SetDirectory directory;
    CatalogEntry rows[MESSAGE_KEY_COUNT + 1]; // and the closing zero row
};

constexpr Tables make_tables() {
    Tables t{};
    for (int set = 0; set <= MAX_SET_NUMBER; ++set) {
        t.directory.first_row[set] = -1;
        t.directory.row_count[set] = 0;
    }
    t.directory.first_row[MESSAGE_SET_NUMBER] = 0;
    t.directory.row_count[MESSAGE_SET_NUMBER] = MESSAGE_KEY_COUNT;
    for (int i = 0; i < MESSAGE_KEY_COUNT; ++i)
        t.rows[i] = CatalogEntry{MESSAGE_SET_NUMBER, static_cast<int16_t>(i + FIRST_MESSAGE_KEY), 0, texts[i]};
    t.rows[MESSAGE_KEY_COUNT] = CatalogEntry{0, 0, 0, nullptr};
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
