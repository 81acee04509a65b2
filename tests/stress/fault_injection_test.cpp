// Host failures at every point of a long create/destroy run: whichever
// create_pool or pool_alloc fails, that one creation returns null, every
// other succeeds, and no pool or block is left behind. Live handles hold
// exactly one 104-byte block each; lookups allocate nothing.
#include <gtest/gtest.h>

#include <deque>

#include "built_modules.h"
#include "counting_host.h"
#include "loaded_module.h"
#include "stress_scale.h"

namespace {

using stress::CountingHost;

enum class Failing { create_pool, pool_alloc };

struct Case {
    std::string locale;
    Failing failing;
};

std::string case_name(const ::testing::TestParamInfo<Case> &info) {
    return info.param.locale + (info.param.failing == Failing::create_pool ? "_create_pool" : "_pool_alloc");
}

std::vector<Case> all_cases() {
    std::vector<Case> out;
    for (const auto &locale : built_modules::locales())
        for (Failing f : {Failing::create_pool, Failing::pool_alloc}) out.push_back({locale, f});
    return out;
}

class FaultInjection : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        testing_host::load_module(library, qzlex731::hostkit::module_name(GetParam().locale));
    }
    qzlex731::hostkit::ModuleLibrary library;
};

// One run of `cycles` creations with the Nth host call failing, keeping up
// to `ring` handles alive at once so that creations and destructions
// interleave. Returns through gtest assertions.
void run_with_failure_at(qzlex731::hostkit::ModuleLibrary &library, Failing failing, std::size_t n,
                         std::size_t cycles) {
    constexpr std::size_t ring = 7;
    CountingHost host;
    library.qzextent(host.services());
    if (failing == Failing::create_pool) host.fail_create_pool_at(n);
    else host.fail_pool_alloc_at(n);

    std::deque<CatalogHandle *> live;
    for (std::size_t i = 1; i <= cycles; ++i) {
        CatalogHandle *handle = library.create(reinterpret_cast<void *>(i));
        if (i == n) {
            ASSERT_EQ(handle, nullptr) << "creation " << i << " should have failed";
        } else {
            ASSERT_NE(handle, nullptr) << "creation " << i << " failed; failing call " << n;
            const std::size_t allocs_before = host.tally().pool_alloc_calls;
            const char *text = nullptr;
            const auto key = static_cast<int32_t>(i % MESSAGE_KEY_COUNT + FIRST_MESSAGE_KEY);
            ASSERT_EQ(handle->get_text(handle, &text, MESSAGE_SET_NUMBER, key), STATUS_OK);
            ASSERT_EQ(handle->get_text(handle, &text, MESSAGE_SET_NUMBER, LAST_MESSAGE_KEY + 1), STATUS_NOT_FOUND);
            ASSERT_EQ(handle->has_set(handle, MESSAGE_SET_NUMBER), STATUS_OK);
            ASSERT_EQ(host.tally().pool_alloc_calls, allocs_before) << "a lookup allocated";
            live.push_back(handle);
        }
        if (live.size() > ring) {
            live.front()->destroy(live.front());
            live.pop_front();
        }
        const auto now = host.live();
        ASSERT_EQ(now.pools, live.size()) << "after creation " << i << ", failing call " << n;
        ASSERT_EQ(now.pools_with_exactly_one_handle_block, live.size());
        ASSERT_EQ(now.blocks, live.size());
    }
    for (CatalogHandle *handle : live) handle->destroy(handle);

    const auto t = host.tally();
    EXPECT_EQ(host.live().pools, 0u);
    EXPECT_EQ(t.pools_created, t.pools_destroyed);
    EXPECT_EQ(t.double_destroys, 0u);
    EXPECT_EQ(t.create_pool_calls, cycles);
    // One pool_alloc per pool made, and no pool_alloc when create_pool failed.
    EXPECT_EQ(t.pool_alloc_calls, t.pools_created);
    EXPECT_EQ(t.pools_created, failing == Failing::create_pool ? cycles - 1 : cycles);
    EXPECT_EQ(t.blocks_handed_out, cycles - 1);
}

TEST_P(FaultInjection, EveryFailurePointLeavesNoPoolAndNoBlock) {
    const std::size_t cycles = stress::iterations(600);
    // N = 0 is the run without a failure; N past the run also fails nothing.
    for (std::size_t n = 1; n <= cycles; ++n) {
        run_with_failure_at(library, GetParam().failing, n, cycles);
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
}

TEST_P(FaultInjection, ARunWithoutFailuresBalances) {
    CountingHost host;
    library.qzextent(host.services());
    const std::size_t cycles = stress::iterations(100000);
    for (std::size_t i = 0; i < cycles; ++i) {
        CatalogHandle *handle = library.create(nullptr);
        ASSERT_NE(handle, nullptr);
        handle->destroy(handle);
    }
    const auto t = host.tally();
    EXPECT_EQ(t.pools_created, cycles);
    EXPECT_EQ(t.pools_destroyed, cycles);
    EXPECT_EQ(t.pool_alloc_calls, cycles);
    EXPECT_EQ(host.live().pools, 0u);
}

INSTANTIATE_TEST_SUITE_P(Editions, FaultInjection, ::testing::ValuesIn(all_cases()), case_name);

} // namespace
