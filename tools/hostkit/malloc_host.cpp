/*
 * Provides a HostServices record whose create_pool makes malloc-backed pools. Each pool remembers
 * its blocks, and pool_destroy frees them together with the pool; there is no freeing of single
 * blocks.
 */
#include "qzlex731/hostkit/malloc_host.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace qzlex731::hostkit {
namespace {

struct MallocPool {
    MemoryPool view; // must stay first: the module sees only this
    std::vector<void *> blocks;
};

void *pool_alloc(MemoryPool *pool, uint64_t size, uint64_t) {
    // The cast back is valid because view is the first member.
    auto *self = reinterpret_cast<MallocPool *>(pool);
    // malloc(0) may return null, which would read as a failure, so an empty request takes one
    // byte.
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) self->blocks.push_back(block);
    return block;
}

uint32_t pool_destroy(MemoryPool *pool) {
    auto *self = reinterpret_cast<MallocPool *>(pool);
    for (void *block : self->blocks) std::free(block);
    delete self;
    return 0;
}

MemoryPool *create_pool(HostServices *, PoolAttributes *, uintptr_t, const char *) {
    auto *pool = new (std::nothrow) MallocPool{};
    if (pool == nullptr) return nullptr;
    pool->view.pool_alloc = pool_alloc;
    pool->view.pool_destroy = pool_destroy;
    return &pool->view;
}

HostServices services = [] {
    HostServices s{};
    s.create_pool = create_pool;
    return s;
}();

} // namespace

HostServices *malloc_host() { return &services; }

} // namespace qzlex731::hostkit
