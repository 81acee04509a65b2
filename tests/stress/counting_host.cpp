/*
 * Gives a module memory pools and counts what it does with them. The callbacks receive plain
 * pointers, so create_pool finds its host through the services record, and pool_alloc and
 * pool_destroy find theirs through the pool; all three then work under that host's mutex. A pool
 * moves from live_ to released_ when destroyed and back again when a later create_pool reuses it.
 * Pool objects are deleted only with the host.
 */
#include "counting_host.h"

#include <cstdlib>
#include <cstring>

namespace stress {

// view comes first because the callbacks cast a MemoryPool pointer straight back to Pool. Blocks
// are kept with the size asked for, which live() compares.
struct CountingHost::Pool {
    MemoryPool view; // must stay first
    CountingHost *owner;
    std::vector<std::pair<void *, uint64_t>> blocks;
};

CountingHost::CountingHost() {
    std::memset(&record_.services, 0, sizeof record_.services);
    record_.services.create_pool = create_pool;
    record_.owner = this;
}

CountingHost::~CountingHost() {
    // Takes no lock, so no other thread may still be using the host. Released pools hold no
    // blocks, as pool_destroy has freed them.
    for (auto &[view, pool] : live_) {
        for (auto &[block, size] : pool->blocks) std::free(block);
        delete pool;
    }
    for (Pool *pool : released_) delete pool;
}

// Setting n does not restart the count: n = 3 after five calls never fails anything.
void CountingHost::fail_create_pool_at(std::size_t n) {
    std::lock_guard lock(mutex_);
    fail_create_at_ = n;
}

void CountingHost::fail_pool_alloc_at(std::size_t n) {
    std::lock_guard lock(mutex_);
    fail_alloc_at_ = n;
}

HostTally CountingHost::tally() const {
    std::lock_guard lock(mutex_);
    return tally_;
}

LivePools CountingHost::live() const {
    std::lock_guard lock(mutex_);
    LivePools out;
    out.pools = live_.size();
    for (const auto &[view, pool] : live_) {
        out.blocks += pool->blocks.size();
        // A pool with two blocks adds 2 to blocks but nothing to this count, whatever the sizes.
        if (pool->blocks.size() == 1 && pool->blocks[0].second == CATALOG_HANDLE_SIZE)
            ++out.pools_with_exactly_one_handle_block;
    }
    return out;
}

MemoryPool *CountingHost::create_pool(HostServices *services, PoolAttributes *, uintptr_t,
                                      const char *) {
    CountingHost *self = reinterpret_cast<Record *>(services)->owner;
    std::lock_guard lock(self->mutex_);
    ++self->tally_.create_pool_calls;
    // Counts before comparing, so the first call is 1 and a setting of 0 never matches. Failed
    // calls count too, which is why the next one succeeds.
    if (++self->run_creates_ == self->fail_create_at_) return nullptr;
    Pool *pool = nullptr;
    if (self->released_.empty()) {
        pool = new Pool{};
    } else {
        pool = self->released_.back();
        self->released_.pop_back();
    }
    pool->view.pool_alloc = pool_alloc;
    pool->view.pool_destroy = pool_destroy;
    pool->owner = self;
    self->live_.emplace(&pool->view, pool);
    ++self->tally_.pools_created;
    return &pool->view;
}

void *CountingHost::pool_alloc(MemoryPool *view, uint64_t size, uint64_t) {
    Pool *pool = reinterpret_cast<Pool *>(view);
    CountingHost *self = pool->owner;
    std::lock_guard lock(self->mutex_);
    ++self->tally_.pool_alloc_calls;
    if (++self->run_allocs_ == self->fail_alloc_at_) return nullptr;
    void *block = std::malloc(size);
    if (block == nullptr) return nullptr;
    pool->blocks.emplace_back(block, size);
    ++self->tally_.blocks_handed_out;
    return block;
}

uint32_t CountingHost::pool_destroy(MemoryPool *view) {
    Pool *pool = reinterpret_cast<Pool *>(view);
    CountingHost *self = pool->owner;
    std::lock_guard lock(self->mutex_);
    ++self->tally_.pool_destroy_calls;
    // Looked up by address. A pool already released is still allocated, so reading its owner above
    // is valid.
    auto it = self->live_.find(view);
    if (it == self->live_.end()) {
        ++self->tally_.double_destroys;
        return 1;
    }
    for (auto &[block, size] : pool->blocks) std::free(block);
    pool->blocks.clear();
    self->live_.erase(it);
    self->released_.push_back(pool);
    ++self->tally_.pools_destroyed;
    return 0;
}

} // namespace stress
