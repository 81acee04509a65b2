// The floor of the benchmark: an indirect call into a separate shared
// library that returns a directly indexed text. Any lookup costs at least
// this much.
#include <cstdint>

#include "qzlex731.h"

namespace {
// Indexed by key: one empty slot stands below the first key.
static_assert(FIRST_MESSAGE_KEY == 1);
const char *const texts[LAST_MESSAGE_KEY + 1] = {
    "",
#include "texts.inc"
};
} // namespace

extern "C" __attribute__((visibility("default"))) const char *qzbench_floor_text(int32_t key) {
    return texts[key];
}
