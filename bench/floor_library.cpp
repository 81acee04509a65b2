// The floor of the benchmark: an indirect call into a separate shared
// library that returns a directly indexed text. Any lookup costs at least
// this much.
#include <cstdint>

namespace {
const char *const texts[168] = {
    "",
#include "texts.inc"
};
} // namespace

extern "C" __attribute__((visibility("default"))) const char *qzbench_floor_text(int32_t key) {
    return texts[key];
}
