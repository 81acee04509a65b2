// qzvercn1: hands out the build record. It touches nothing but the record
// and the caller's 208 bytes, and needs no binding.
#include <stdint.h>

#include "module_export.h"
#include "unaligned_store.h"
#include "version_record.h"

QZLEX_EXPORT QzStatus qzvercn1(void *buffer) {
    constexpr uint32_t slots = VERSION_RECORD_SIZE / 8;
    for (uint32_t i = 0; i < slots; ++i) {
        uint64_t slot = qzlex::load_at<uint64_t>(&qzlex::version_record, i * 8);
#if defined(__GNUC__)
        // Opaque to the optimiser, so the loop stays slot moves and is never
        // turned back into a memcpy call: the module has no library to
        // resolve one.
        __asm__("" : "+r"(slot));
#endif
        qzlex::store_at(buffer, i * 8, slot);
    }
    return STATUS_OK;
}
