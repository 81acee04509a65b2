// A host for the tests: records every call the module makes with its
// arguments, can fail the Nth create_pool or pool_alloc, and hands out
// blocks filled with a pattern so that bytes the module never wrote show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qzlex731.h"

namespace testing_host {

constexpr unsigned char block_pattern = 0xA5;

struct CreatePoolCall {
    HostServices *services;
    std::vector<unsigned char> attributes; // copied during the call
    uintptr_t value;
    std::string name;
    const char *name_address;
};

struct PoolAllocCall {
    MemoryPool *pool;
    uint64_t size;
    uint64_t flags;
};

class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost &) = delete;
    FakeHost &operator=(const FakeHost &) = delete;

    // The record to bind a module to.
    HostServices *services() { return &record_.services; }

    // Fail the Nth call (1-based) from now on; 0 never fails.
    void fail_create_pool_at(std::size_t n) { fail_create_pool_at_ = n; }
    void fail_pool_alloc_at(std::size_t n) { fail_pool_alloc_at_ = n; }
    // Value returned by every pool_destroy.
    void set_pool_destroy_result(uint32_t value) { pool_destroy_result_ = value; }

    std::vector<CreatePoolCall> create_pool_calls() const;
    std::vector<PoolAllocCall> pool_alloc_calls() const;
    std::vector<MemoryPool *> pool_destroy_calls() const;
    std::size_t pools_created() const;
    std::size_t pools_destroyed() const;
    std::size_t live_pools() const { return pools_created() - pools_destroyed(); }
    bool owns_pool(const MemoryPool *pool) const;

private:
    struct Pool;
    struct Record {
        HostServices services; // must stay first: the module sees only this
        FakeHost *owner;
    };
    static MemoryPool *create_pool(HostServices *, PoolAttributes *, uintptr_t, const char *);
    static void *pool_alloc(MemoryPool *, uint64_t, uint64_t);
    static uint32_t pool_destroy(MemoryPool *);

    Record record_;
    mutable std::mutex mutex_;
    std::vector<CreatePoolCall> create_calls_;
    std::vector<PoolAllocCall> alloc_calls_;
    std::vector<MemoryPool *> destroy_calls_;
    std::vector<std::unique_ptr<Pool>> pools_;
    std::size_t fail_create_pool_at_ = 0, fail_pool_alloc_at_ = 0;
    std::size_t create_count_ = 0, alloc_count_ = 0, destroyed_ = 0;
    uint32_t pool_destroy_result_ = 0;
};

} // namespace testing_host
