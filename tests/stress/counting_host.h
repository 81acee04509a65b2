// A lean host for long runs: counts every call the module makes, keeps
// per-pool allocation tallies instead of a record of each call, and can fail
// the Nth create_pool or pool_alloc of a run. Safe to use from many threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "qzlex731.h"

namespace stress {

struct HostTally {
    std::size_t create_pool_calls = 0;
    std::size_t pools_created = 0;
    std::size_t pools_destroyed = 0;
    std::size_t pool_alloc_calls = 0;
    std::size_t blocks_handed_out = 0;
    std::size_t pool_destroy_calls = 0;
    std::size_t double_destroys = 0; // pool_destroy on a pool already released
};

// What the live pools hold right now.
struct LivePools {
    std::size_t pools = 0;
    std::size_t blocks = 0;
    std::size_t pools_with_exactly_one_handle_block = 0; // one block of 104 bytes
};

class CountingHost {
public:
    CountingHost();
    ~CountingHost(); // releases whatever pools the module left behind
    CountingHost(const CountingHost &) = delete;
    CountingHost &operator=(const CountingHost &) = delete;

    HostServices *services() { return &record_.services; }

    // Fail the Nth call (1-based, counted since the host was made); 0 never.
    void fail_create_pool_at(std::size_t n);
    void fail_pool_alloc_at(std::size_t n);

    HostTally tally() const;
    LivePools live() const;

private:
    struct Pool;
    struct Record {
        HostServices services; // must stay first: the module sees only this
        CountingHost *owner;
    };
    static MemoryPool *create_pool(HostServices *, PoolAttributes *, uintptr_t, const char *);
    static void *pool_alloc(MemoryPool *, uint64_t, uint64_t);
    static uint32_t pool_destroy(MemoryPool *);

    Record record_;
    mutable std::mutex mutex_;
    std::unordered_map<MemoryPool *, Pool *> live_;
    // Released pools are kept for reuse rather than freed, so that a second
    // pool_destroy of one of them is counted instead of reading freed memory.
    std::vector<Pool *> released_;
    HostTally tally_;
    std::size_t fail_create_at_ = 0, fail_alloc_at_ = 0;
    std::size_t run_creates_ = 0, run_allocs_ = 0;
};

} // namespace stress
