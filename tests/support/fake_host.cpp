/*
 * Records the calls a module makes to its host, with their arguments, and hands out memory filled
 * with patterns instead of zeros. Calls are logged before any requested failure is applied, so
 * failed ones appear in the logs too. Pools stay in pools_ until the host is destroyed, and a
 * destroyed one is just marked, so later calls and checks can still refer to it. The mutex guards
 * the logs and counters, and the accessors return copies taken under it.
 */
#include "fake_host.h"

#include <algorithm>
#include <cstring>

namespace testing_host {

struct FakeHost::Pool {
    MemoryPool view; // must stay first
    FakeHost *owner;
    bool destroyed = false;
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
};

FakeHost::FakeHost() {
    // Fields other than create_pool hold a pattern, so a module that reads one does not get a
    // convenient zero.
    std::memset(&record_.services, 0x5A, sizeof record_.services);
    record_.services.create_pool = create_pool;
    record_.owner = this;
}

// Pool is complete at this point, so the pools can be deleted along with the host.
FakeHost::~FakeHost() = default;

MemoryPool *FakeHost::create_pool(HostServices *services, PoolAttributes *attributes,
                                  uintptr_t value, const char *name) {
    FakeHost *self = reinterpret_cast<Record *>(services)->owner;
    std::lock_guard lock(self->mutex_);
    // Keeps the name as a copy and as the pointer received: a null name and an empty one give the
    // same copy but different pointers.
    CreatePoolCall call{services, {}, value, name ? name : "", name};
    const auto *bytes = reinterpret_cast<const unsigned char *>(attributes);
    // Copies the bytes, since the caller's structure may not outlive the call. attributes must
    // point to a whole PoolAttributes.
    call.attributes.assign(bytes, bytes + sizeof(PoolAttributes));
    self->create_calls_.push_back(std::move(call));
    if (++self->create_count_ == self->fail_create_pool_at_) return nullptr;
    auto pool = std::make_unique<Pool>();
    std::memset(&pool->view, 0x3C, sizeof pool->view);
    pool->view.pool_alloc = pool_alloc;
    pool->view.pool_destroy = pool_destroy;
    pool->owner = self;
    self->pools_.push_back(std::move(pool));
    // The pool has its own allocation, so this address stays valid as pools_ grows.
    return &self->pools_.back()->view;
}

void *FakeHost::pool_alloc(MemoryPool *view, uint64_t size, uint64_t flags) {
    Pool *pool = reinterpret_cast<Pool *>(view);
    FakeHost *self = pool->owner;
    std::lock_guard lock(self->mutex_);
    self->alloc_calls_.push_back({view, size, flags});
    if (++self->alloc_count_ == self->fail_pool_alloc_at_) return nullptr;
    // One spare byte in front makes every block odd-aligned: the module
    // must not rely on alignment that pool_alloc does not promise.
    auto block = std::make_unique<unsigned char[]>(size + 1);
    // For a request of 104 bytes, 105 are allocated and filled, and the module gets bytes 1 to
    // 104.
    std::memset(block.get(), block_pattern, size + 1);
    unsigned char *address = block.get() + 1;
    pool->blocks.push_back(std::move(block));
    return address;
}

uint32_t FakeHost::pool_destroy(MemoryPool *view) {
    Pool *pool = reinterpret_cast<Pool *>(view);
    FakeHost *self = pool->owner;
    std::lock_guard lock(self->mutex_);
    self->destroy_calls_.push_back(view);
    // A repeated destroy is logged but not counted again, and it returns the same configured
    // result.
    if (!pool->destroyed) {
        pool->destroyed = true;
        ++self->destroyed_;
        // Poison what the pool handed out, as a real host may reuse it.
        pool->blocks.clear();
    }
    return self->pool_destroy_result_;
}

std::vector<CreatePoolCall> FakeHost::create_pool_calls() const {
    std::lock_guard lock(mutex_);
    return create_calls_;
}
std::vector<PoolAllocCall> FakeHost::pool_alloc_calls() const {
    std::lock_guard lock(mutex_);
    return alloc_calls_;
}
std::vector<MemoryPool *> FakeHost::pool_destroy_calls() const {
    std::lock_guard lock(mutex_);
    return destroy_calls_;
}
std::size_t FakeHost::pools_created() const {
    std::lock_guard lock(mutex_);
    // Pools are never removed from pools_, so destroyed ones are included.
    return pools_.size();
}
std::size_t FakeHost::pools_destroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
}
bool FakeHost::owns_pool(const MemoryPool *pool) const {
    std::lock_guard lock(mutex_);
    // Compares addresses without reading through the argument, and stays true for a pool already
    // destroyed.
    return std::any_of(pools_.begin(), pools_.end(),
                       [&](const auto &p) { return &p->view == pool; });
}

} // namespace testing_host
