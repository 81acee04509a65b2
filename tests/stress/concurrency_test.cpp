// Many threads at once on the modules: lookups on one shared handle and on
// handles of their own, while other threads create and destroy handles and
// others call qzvercn1 and the version slots. Every result is checked
// against the answers read beforehand on one thread. Run under
// ThreadSanitizer too, where any report fails the program.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "built_modules.h"
#include "counting_host.h"
#include "loaded_module.h"
#include "stress_scale.h"

namespace {

// One loaded edition with the answers every thread must see.
struct Edition {
    // Holds the loaded module that the pointers below come from, so it must stay loaded while they
    // are in use.
    qzlex731::hostkit::ModuleLibrary library;
    QzVersionRecordFn qzvercn1 = nullptr;
    // Stays null if SetUp stops before creating it, which TearDown allows for.
    CatalogHandle *shared = nullptr;
    std::array<const char *, LAST_MESSAGE_KEY + 1> texts{}; // by key; below the first unused
    std::array<unsigned char, VERSION_RECORD_SIZE> record{};
};

// The sets and keys a thread draws from: mostly valid keys, and every kind
// of miss (other sets, out-of-range sets, keys 0 and 168, negative keys,
// keys whose low 16 bits match a row).
struct Query {
    int32_t set;
    int32_t key;
};

// Takes one random number for the whole query: the low three bits pick the case and higher bits
// pick the values. With r = 72, 72 % 8 is 0, (72 >> 3) % 8 is 1 and 72 >> 6 is 1, giving set
// odd_sets[1] and key 1.
Query draw(std::mt19937 &rng) {
    // The last entry equals the message set in its low 16 bits, so a comparison cut to 16 bits
    // would wrongly find it.
    static constexpr int32_t odd_sets[] = {0, 1, MESSAGE_SET_NUMBER - 1, MAX_SET_NUMBER + 1, -1,
                                           INT32_MIN, INT32_MAX, 65536 + MESSAGE_SET_NUMBER};
    static constexpr int32_t odd_keys[] = {FIRST_MESSAGE_KEY - 1, LAST_MESSAGE_KEY + 1, -1, 65536 + FIRST_MESSAGE_KEY,
                                           65536 + LAST_MESSAGE_KEY, INT32_MIN, INT32_MAX, 32767};
    const auto r = static_cast<uint32_t>(rng());
    switch (r % 8) {
    // Keys run from 0 to LAST_MESSAGE_KEY + 2, so keys that would be valid in the message set must
    // miss here as well.
    case 0: return {odd_sets[(r >> 3) % 8], static_cast<int32_t>((r >> 6) % (LAST_MESSAGE_KEY + 3))};
    case 1: return {MESSAGE_SET_NUMBER, odd_keys[(r >> 3) % 8]};
    // The remainder is at most MESSAGE_KEY_COUNT - 1 and is then shifted up to start at
    // FIRST_MESSAGE_KEY. r = 10 lands here because 10 % 8 is 2, and 10 >> 3 gives
    // FIRST_MESSAGE_KEY + 1.
    default: return {MESSAGE_SET_NUMBER, static_cast<int32_t>((r >> 3) % MESSAGE_KEY_COUNT + FIRST_MESSAGE_KEY)};
    }
}

// Checks one lookup against the model; returns false on any difference.
bool lookup_matches(const Edition &edition, CatalogHandle *handle, Query q) {
    const bool present = q.set == MESSAGE_SET_NUMBER && q.key >= FIRST_MESSAGE_KEY && q.key <= LAST_MESSAGE_KEY;
    const char *text = reinterpret_cast<const char *>(uintptr_t{1}); // must be overwritten
    const QzStatus status = handle->get_text(handle, &text, q.set, q.key);
    if (present) {
        // Compares addresses, not characters: a handle must return the very pointer read in SetUp,
        // and an equal text stored elsewhere counts as a difference.
        if (status != STATUS_OK || text != edition.texts[static_cast<std::size_t>(q.key)]) return false;
    } else if (status != STATUS_NOT_FOUND || text != nullptr) {
        return false;
    }
    // Asked whatever the key was. For the message set with key LAST_MESSAGE_KEY + 1, get_text must
    // miss while has_set still succeeds.
    const QzStatus has = handle->has_set(handle, q.set);
    return has == (q.set == MESSAGE_SET_NUMBER ? STATUS_OK : STATUS_NOT_FOUND);
}

// Loads one Edition per locale, binds them all to one host and reads the expected answers before
// any test thread exists. The threads then just read the editions, so these need no lock.
class Concurrency : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto &locale : built_modules::locales()) {
            // Stored before loading, so TearDown also sees an edition whose setup failed halfway.
            auto &e = editions.emplace_back(std::make_unique<Edition>());
            testing_host::load_module(e->library, qzlex731::hostkit::module_name(locale));
            // A fatal assertion inside a called function returns from that function alone, so it
            // has to be checked for here.
            if (HasFatalFailure()) return;
            e->qzvercn1 = reinterpret_cast<QzVersionRecordFn>(e->library.symbol(QZ_EXPORT_VERSION_RECORD));
            ASSERT_NE(e->qzvercn1, nullptr) << locale;
            // The host must be bound before create, which takes its memory from that host.
            e->library.qzextent(host.services());
            e->shared = e->library.create(nullptr);
            ASSERT_NE(e->shared, nullptr);
            for (int32_t key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key)
                ASSERT_EQ(e->shared->get_text(e->shared, &e->texts[static_cast<std::size_t>(key)], MESSAGE_SET_NUMBER, key),
                          STATUS_OK);
            ASSERT_EQ(e->qzvercn1(e->record.data()), STATUS_OK);
        }
    }
    void TearDown() override {
        // Runs even after a fatal failure in SetUp, hence the null check. The handles go first,
        // while their modules and the host still exist.
        for (auto &e : editions)
            if (e->shared != nullptr) e->shared->destroy(e->shared);
        const auto t = host.tally();
        // Covers the shared handles and those the threads made: a handle left undestroyed shows up
        // as a difference between the two counts.
        EXPECT_EQ(t.pools_created, t.pools_destroyed);
        EXPECT_EQ(t.double_destroys, 0u);
    }
    // Declared before editions, so it is destroyed after them and outlives the loaded modules.
    stress::CountingHost host;
    std::vector<std::unique_ptr<Edition>> editions;
};

// Lookup threads do a fixed amount of work, while the churn and version threads repeat until
// lookups_done is set. Threads count in local variables and add to the atomics once at the end,
// which keeps shared counters out of the loops.
TEST_F(Concurrency, LookupsChurnAndVersionCallsAgreeWithTheModel) {
    const std::size_t lookup_threads = stress::thread_count();
    const std::size_t per_thread = stress::iterations(2'000'000);
    const std::size_t churn_threads = 2, version_threads = 2;
    std::atomic<std::size_t> mismatches{0}, lookups{0}, creations{0}, version_calls{0};
    std::atomic<bool> lookups_done{false};
    std::atomic<std::size_t> ready{0};
    const std::size_t total_threads = lookup_threads + churn_threads + version_threads;
    // Start gate: no thread passes until all have arrived. total_threads must equal the number of
    // threads started, or the wait never ends; with 8 lookup threads it is 8 + 2 + 2 = 12.
    auto wait_for_all = [&] {
        ready.fetch_add(1);
        while (ready.load() < total_threads) std::this_thread::yield();
    };

    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < lookup_threads; ++t) {
        threads.emplace_back([&, t] {
            // Fixed seeds give a thread the same queries on each run, though not the same
            // interleaving. Threads 0 and 1 get 1 and 7920.
            std::mt19937 rng(static_cast<uint32_t>(t * 7919 + 1));
            // Even threads share each edition's handle; odd ones use their own.
            const bool own = t % 2 == 1;
            std::vector<CatalogHandle *> handles;
            // Own handles are made before the gate, so their creation is not part of the measured
            // overlap.
            for (auto &e : editions) handles.push_back(own ? e->library.create(reinterpret_cast<void *>(t)) : e->shared);
            wait_for_all();
            std::size_t bad = 0;
            for (std::size_t i = 0; i < per_thread; ++i) {
                const std::size_t which = static_cast<std::size_t>(rng()) % editions.size();
                // A null handle counts as a mismatch and is never called through.
                if (handles[which] == nullptr || !lookup_matches(*editions[which], handles[which], draw(rng))) ++bad;
            }
            // Shared handles are left to TearDown, as other threads may still be using them.
            if (own)
                for (CatalogHandle *h : handles)
                    if (h != nullptr) h->destroy(h);
            mismatches += bad;
            lookups += per_thread;
        });
    }
    for (std::size_t t = 0; t < churn_threads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(static_cast<uint32_t>(1000 + t));
            wait_for_all();
            std::size_t bad = 0, made = 0;
            while (!lookups_done.load()) {
                Edition &e = *editions[rng() % editions.size()];
                // Passes the edition's address as the creation argument, so the check below can
                // tell that the handle carries its own argument and not another thread's.
                CatalogHandle *h = e.library.create(&e);
                if (h == nullptr || h->creation_argument != &e || h->magic != CATALOG_MAGIC) {
                    ++bad;
                    continue;
                }
                for (int i = 0; i < 4; ++i)
                    if (!lookup_matches(e, h, draw(rng))) ++bad;
                h->destroy(h);
                ++made;
            }
            mismatches += bad;
            creations += made;
        });
    }
    for (std::size_t t = 0; t < version_threads; ++t) {
        threads.emplace_back([&, t] {
            wait_for_all();
            std::size_t bad = 0, calls = 0;
            // The extra byte leaves room for a whole record at offset 1.
            std::array<unsigned char, VERSION_RECORD_SIZE + 1> buffer{};
            for (std::size_t i = 0; !lookups_done.load(); ++i) {
                // Adding t starts the two threads on different editions. With two editions, thread
                // 0 reads edition 0 at even i, offset 0, and thread 1 reads it at odd i, offset 1.
                Edition &e = *editions[(i + t) % editions.size()];
                // Odd offsets too: qzvercn1 needs no alignment.
                unsigned char *at = buffer.data() + (i & 1);
                if (e.qzvercn1(at) != STATUS_OK || std::memcmp(at, e.record.data(), VERSION_RECORD_SIZE) != 0) ++bad;
                // Starts from values no version has, so an output left unwritten fails the
                // comparison.
                uint64_t v[3] = {~0ull, ~0ull, ~0ull};
                if (e.shared->query_framework_version(e.shared, &v[0], &v[1], &v[2]) != STATUS_OK ||
                    v[0] != 7 || v[1] != 1 || v[2] != 1)
                    ++bad;
                if (e.shared->query_object_version(e.shared, &v[0], &v[1], &v[2]) != STATUS_OK ||
                    v[0] != 1 || v[1] != 1 || v[2] != 1)
                    ++bad;
                ++calls;
            }
            mismatches += bad;
            version_calls += calls;
        });
    }
    // The order matters: the other threads stop only once lookups_done is set, so joining them
    // first would wait forever. Lookup threads were added first and fill indices 0 to
    // lookup_threads - 1.
    for (std::size_t t = 0; t < lookup_threads; ++t) threads[t].join();
    lookups_done = true;
    for (std::size_t t = lookup_threads; t < threads.size(); ++t) threads[t].join();

    EXPECT_EQ(mismatches.load(), 0u);
    EXPECT_EQ(lookups.load(), lookup_threads * per_thread);
    // Zero here would mean the churn threads did nothing while lookups ran, and the test had shown
    // nothing about creating handles alongside them.
    EXPECT_GT(creations.load(), 0u);
    EXPECT_GT(version_calls.load(), 0u);
    RecordProperty("lookups", std::to_string(lookups.load()));
    RecordProperty("creations", std::to_string(creations.load()));
    std::printf("%zu threads: %zu lookups, %zu handles created and destroyed, %zu version calls\n",
                total_threads, lookups.load(), creations.load(), version_calls.load());
}

} // namespace
