// get_text and has_set: direct indexing of the set directory, then a binary
// search of the set's run of rows.
//
// The search visits exactly the rows of the textbook loop (mid is the lower
// middle, the same early end on a match), but the bounds are updated with
// selects instead of a data-dependent branch: on random keys the branch
// mispredicts about half the time and dominates the cost of a lookup.
#include "catalog_slots.h"
#include "catalog_tables.h"

namespace qzlex {
namespace {

const char *find_text(int32_t set, int32_t key) {
    // One unsigned comparison rejects both negative and too-large sets.
    if (static_cast<uint32_t>(set) > static_cast<uint32_t>(MAX_SET_NUMBER)) return nullptr;
    if (key < 0) return nullptr;
    const int32_t count = set_directory.row_count[set];
    if (count == 0) return nullptr;
    int32_t lo = set_directory.first_row[set];
    if (lo < 0) return nullptr;
    int32_t hi = lo + count - 1;
    while (lo <= hi) {
        // hi >= lo here, so the halving can be done unsigned: a plain shift.
        const int32_t mid = lo + static_cast<int32_t>(static_cast<uint32_t>(hi - lo) >> 1);
        const int32_t row_key = catalog_entries[mid].key;
        if (key == row_key) {
            const char *text = catalog_entries[mid].text;
            return text[0] != '\0' ? text : nullptr; // an empty text is absent
        }
        // The key lies below or above the row with an even chance: keep the
        // bounds a data dependency (conditional moves), not a jump that
        // mispredicts half the time. Compilers turn a plain ?: back into a
        // jump here, hence the two instructions spelled out for x86-64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        const int32_t below_hi = mid - 1, above_lo = mid + 1;
        __asm__("cmpl %[row], %[key]\n\t"
                "cmovl %[below_hi], %[hi]\n\t"
                "cmovge %[above_lo], %[lo]"
                : [hi] "+r"(hi), [lo] "+r"(lo)
                : [key] "r"(key), [row] "r"(row_key), [below_hi] "r"(below_hi), [above_lo] "r"(above_lo)
                : "cc");
#else
        const int32_t below = -static_cast<int32_t>(key < row_key);
        hi = (below & (mid - 1)) | (~below & hi);
        lo = (below & lo) | (~below & (mid + 1));
#endif
    }
    return nullptr;
}

} // namespace

QzStatus get_text(CatalogHandle *handle, const char **text_out, int32_t set, int32_t key) {
    if (handle == nullptr) return STATUS_NO_HANDLE;
    const char *text = find_text(set, key);
    *text_out = text;
    return text != nullptr ? STATUS_OK : STATUS_NOT_FOUND;
}

QzStatus has_set(CatalogHandle *handle, int32_t set) {
    if (handle == nullptr) return STATUS_NO_HANDLE;
    if (static_cast<uint32_t>(set) > static_cast<uint32_t>(MAX_SET_NUMBER)) return STATUS_NOT_FOUND;
    return set_directory.row_count[set] != 0 ? STATUS_OK : STATUS_NOT_FOUND;
}

} // namespace qzlex
