// The whole contract of a module, checked on every built edition through
// the ABI only, with a fake host that records every call.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "built_modules.h"
#include "fake_host.h"
#include "loaded_module.h"

namespace {

using testing_host::FakeHost;

// The parameter is a locale, so each test body runs once per built edition. The library is a
// fixture member and googletest builds a new fixture for every test, so each one loads its module
// anew.
class ModuleContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        module = qzlex731::hostkit::module_name(GetParam());
        testing_host::load_module(library, module);
    }
    // The bind is stored in the module, not in the handle, so tests that want a second handle
    // simply call library.create again and get the same host. A failed creation comes back as
    // null; the caller checks it, since some tests expect it.
    CatalogHandle *bind_and_create(FakeHost &host, void *argument = nullptr) {
        library.qzextent(host.services());
        return library.create(argument);
    }
    std::string module;
    qzlex731::hostkit::ModuleLibrary library;
};

TEST_P(ModuleContract, QzextverReportsSevenOneOverEveryBitAndBinds) {
    FakeHost host;
    // Both start with every bit set, so a module that wrote just the low 32 bits would leave
    // 0xFFFFFFFF00000007 in major and fail the comparison with 7.
    uint64_t major = ~0ull, minor = ~0ull;
    EXPECT_EQ(library.qzextver(host.services(), &major, &minor), STATUS_OK);
    EXPECT_EQ(major, 7u);
    EXPECT_EQ(minor, 1u);
    CatalogHandle *handle = library.create(nullptr);
    ASSERT_NE(handle, nullptr);
    // No qzextent call was made here, so a pool request carrying this host's services shows that
    // qzextver did the binding too.
    EXPECT_EQ(host.create_pool_calls().at(0).services, host.services());
    handle->destroy(handle);
}

TEST_P(ModuleContract, CreationAsksTheHostForOnePoolAndOneBlock) {
    FakeHost host;
    CatalogHandle *handle = bind_and_create(host);
    ASSERT_NE(handle, nullptr);
    const auto pools = host.create_pool_calls();
    ASSERT_EQ(pools.size(), 1u);
    EXPECT_EQ(pools[0].services, host.services());
    EXPECT_EQ(pools[0].attributes, std::vector<unsigned char>(24, 0));
    EXPECT_EQ(pools[0].value, 0u);
    EXPECT_EQ(pools[0].name, "qzlex Pool");
    const auto allocs = host.pool_alloc_calls();
    ASSERT_EQ(allocs.size(), 1u);
    EXPECT_TRUE(host.owns_pool(allocs[0].pool));
    EXPECT_EQ(allocs[0].size, 104u);
    // All 64 bits: a host with a 64-bit parameter sees no sign extension
    // and no garbage in the upper half.
    EXPECT_EQ(allocs[0].flags, 0x0000000080000000ull);
    EXPECT_EQ(handle->pool, allocs[0].pool);
    handle->destroy(handle);
    EXPECT_EQ(host.live_pools(), 0u);
}

TEST_P(ModuleContract, HandleFieldsAreSetAndReservedBytesUntouched) {
    FakeHost host;
    CatalogHandle *handle = bind_and_create(host);
    ASSERT_NE(handle, nullptr);
    // The fake host hands out odd addresses: the module stores unaligned.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(handle) % 2, 1u);
    unsigned char bytes[104];
    std::memcpy(bytes, handle, sizeof bytes);
    EXPECT_EQ(std::memcmp(bytes, "nevo", 4), 0);
    // The pairs are half-open byte ranges: 4 to 23, 56 to 71 and 80 to 87, 44 bytes in all. The
    // fake host's fill pattern must still be there, which shows that creation neither wrote to
    // them nor cleared the block.
    for (auto [from, to] : {std::pair{4, 24}, std::pair{56, 72}, std::pair{80, 88}})
        for (int i = from; i < to; ++i)
            EXPECT_EQ(bytes[i], testing_host::block_pattern) << "reserved byte " << i;
    EXPECT_NE(handle->query_framework_version, nullptr);
    EXPECT_NE(handle->query_object_version, nullptr);
    EXPECT_NE(handle->destroy, nullptr);
    EXPECT_NE(handle->get_text, nullptr);
    EXPECT_NE(handle->has_set, nullptr);
    handle->destroy(handle);
}

TEST_P(ModuleContract, CreationArgumentIsKeptBitForBit) {
    // Values such as 1 or all ones are no addresses to read from, so the argument has to be stored
    // without being followed. The value with only bit 63 set and the mixed pattern would expose a
    // copy cut to 32 bits.
    for (uintptr_t value : {uintptr_t{0}, uintptr_t{1}, ~uintptr_t{0}, uintptr_t{1} << 63,
                            uintptr_t{0x0123456789ABCDEF}}) {
        FakeHost host;
        CatalogHandle *handle = bind_and_create(host, reinterpret_cast<void *>(value));
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(handle->creation_argument), value);
        handle->destroy(handle);
    }
}

TEST_P(ModuleContract, FailedCreatePoolLeavesNothing) {
    FakeHost host;
    host.fail_create_pool_at(1);
    EXPECT_EQ(bind_and_create(host), nullptr);
    EXPECT_EQ(host.create_pool_calls().size(), 1u);
    EXPECT_TRUE(host.pool_alloc_calls().empty());
    EXPECT_TRUE(host.pool_destroy_calls().empty());
}

TEST_P(ModuleContract, FailedPoolAllocReleasesThePoolOnce) {
    FakeHost host;
    host.fail_pool_alloc_at(1);
    EXPECT_EQ(bind_and_create(host), nullptr);
    const auto destroyed = host.pool_destroy_calls();
    // When the pool exists but its block does not, no handle is left through which the host could
    // give the pool back, so creation must destroy it itself, and exactly once.
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0], host.pool_alloc_calls().at(0).pool);
    EXPECT_EQ(host.live_pools(), 0u);
    // The next creation works again.
    CatalogHandle *handle = library.create(nullptr);
    ASSERT_NE(handle, nullptr);
    handle->destroy(handle);
    EXPECT_EQ(host.live_pools(), 0u);
}

TEST_P(ModuleContract, CreationWithoutABoundRecordFails) {
    // This check has to come first, because the binds below change the module's state. It also
    // needs a freshly loaded module: other tests in this process bind real hosts, and a binding
    // that outlived their unload would make creation succeed here.
    EXPECT_EQ(library.create(nullptr), nullptr) << "never bound";
    uint64_t major = 0, minor = 0;
    // Binding null is a valid call that answers STATUS_OK; the refusal comes later, from create.
    // Both bind exports are tried, since either can replace the stored record.
    EXPECT_EQ(library.qzextver(nullptr, &major, &minor), STATUS_OK);
    EXPECT_EQ(library.create(nullptr), nullptr) << "bound with null";
    EXPECT_EQ(library.qzextent(nullptr), STATUS_OK);
    EXPECT_EQ(library.create(nullptr), nullptr) << "bound with null by qzextent";
}

TEST_P(ModuleContract, RebindingMovesLaterCreationsOnly) {
    FakeHost a, b;
    CatalogHandle *first = bind_and_create(a);
    ASSERT_NE(first, nullptr);
    uint64_t major = 0, minor = 0;
    library.qzextver(b.services(), &major, &minor);
    CatalogHandle *second = library.create(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(a.create_pool_calls().size(), 1u);
    EXPECT_EQ(b.create_pool_calls().size(), 1u);
    // The first handle is destroyed while the module is bound to b. Its pool must still go back to
    // a, so destroy has to work from the pool kept in the handle and not from the current binding.
    first->destroy(first);
    EXPECT_EQ(a.live_pools(), 0u);
    EXPECT_EQ(b.live_pools(), 1u);
    second->destroy(second);
    EXPECT_EQ(b.live_pools(), 0u);
}

TEST_P(ModuleContract, TwoHandlesHaveTheirOwnPools) {
    FakeHost host;
    CatalogHandle *first = bind_and_create(host);
    CatalogHandle *second = library.create(nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->pool, second->pool);
    const char *text_first = nullptr, *text_second = nullptr;
    EXPECT_EQ(first->get_text(first, &text_first, MESSAGE_SET_NUMBER, 3), STATUS_OK);
    first->destroy(first);
    EXPECT_EQ(host.pool_destroy_calls().size(), 1u);
    EXPECT_EQ(second->get_text(second, &text_second, MESSAGE_SET_NUMBER, 3), STATUS_OK);
    // Comparing two const char pointers with EXPECT_EQ compares addresses, not characters.
    // text_first is used after its handle is gone, which is fine for a pointer into the module's
    // data.
    EXPECT_EQ(text_first, text_second) << "texts are module data, shared by every handle";
    EXPECT_EQ(second->has_set(second, MESSAGE_SET_NUMBER), STATUS_OK);
    second->destroy(second);
    EXPECT_EQ(host.live_pools(), 0u);
}

TEST_P(ModuleContract, TextOutlivesItsHandle) {
    FakeHost host;
    CatalogHandle *handle = bind_and_create(host);
    ASSERT_NE(handle, nullptr);
    const char *text = nullptr;
    ASSERT_EQ(handle->get_text(handle, &text, MESSAGE_SET_NUMBER, LAST_MESSAGE_KEY), STATUS_OK);
    // The characters are copied before destroy, so the comparison afterwards shows that the
    // pointer still leads to the same text and that it did not live in the handle's pool.
    const std::string before = text;
    handle->destroy(handle);
    EXPECT_EQ(std::string(text), before);
}

TEST_P(ModuleContract, VersionSlotsWriteAllBits) {
    FakeHost host;
    CatalogHandle *handle = bind_and_create(host);
    ASSERT_NE(handle, nullptr);
    struct Case {
        QzQueryVersionFn slot;
        uint64_t major, minor, revision;
    };
    for (const Case &c : {Case{handle->query_framework_version, 7, 1, 1},
                          Case{handle->query_object_version, 1, 1, 1}}) {
        uint64_t v[3] = {~0ull, ~0ull, ~0ull};
        EXPECT_EQ(c.slot(handle, &v[0], &v[1], &v[2]), STATUS_OK);
        EXPECT_EQ(v[0], c.major);
        EXPECT_EQ(v[1], c.minor);
        EXPECT_EQ(v[2], c.revision);
        // They do not read the handle.
        uint64_t w[3] = {0, 0, 0};
        EXPECT_EQ(c.slot(nullptr, &w[0], &w[1], &w[2]), STATUS_OK);
        EXPECT_EQ(w[0], c.major);
    }
    handle->destroy(handle);
}

TEST_P(ModuleContract, DestroyReturnsZeroWhateverThePoolSays) {
    for (uint32_t result : {0u, 1u, 0xFFFFFFFFu, STATUS_NOT_FOUND}) {
        FakeHost host;
        host.set_pool_destroy_result(result);
        CatalogHandle *handle = bind_and_create(host);
        ASSERT_NE(handle, nullptr);
        // The pool pointer is saved first, because the handle lies in a block of that pool and may
        // not be read once destroy has run.
        MemoryPool *pool = handle->pool;
        EXPECT_EQ(handle->destroy(handle), STATUS_OK);
        ASSERT_EQ(host.pool_destroy_calls().size(), 1u);
        EXPECT_EQ(host.pool_destroy_calls()[0], pool);
    }
}

struct Lookup {
    int32_t set;
    int32_t key;
    bool found;
};

// The rows with 65536 added or subtracted catch a number cut to 16 bits: 65536 + FIRST_MESSAGE_KEY
// has FIRST_MESSAGE_KEY in its low half and would be found by mistake. 32767 and 32768 sit on
// either side of the signed 16-bit limit, and INT_MIN and INT_MAX would upset range checks that
// subtract carelessly.
const Lookup lookups[] = {
    {MESSAGE_SET_NUMBER, FIRST_MESSAGE_KEY, true},
    {MESSAGE_SET_NUMBER, LAST_MESSAGE_KEY, true},
    {MESSAGE_SET_NUMBER, 84, true},
    {MESSAGE_SET_NUMBER, FIRST_MESSAGE_KEY - 1, false},
    {MESSAGE_SET_NUMBER, LAST_MESSAGE_KEY + 1, false},
    {MESSAGE_SET_NUMBER, -1, false},
    {MESSAGE_SET_NUMBER, 32767, false},
    {MESSAGE_SET_NUMBER, 32768, false},
    {MESSAGE_SET_NUMBER, 65536 + FIRST_MESSAGE_KEY, false},
    {MESSAGE_SET_NUMBER, 65536 + LAST_MESSAGE_KEY, false},
    {MESSAGE_SET_NUMBER, INT_MIN, false},
    {MESSAGE_SET_NUMBER, INT_MAX, false},
    {MESSAGE_SET_NUMBER - 1, FIRST_MESSAGE_KEY, false},
    {0, FIRST_MESSAGE_KEY, false},
    {MAX_SET_NUMBER + 1, FIRST_MESSAGE_KEY, false},
    {-1, FIRST_MESSAGE_KEY, false},
    {MESSAGE_SET_NUMBER + 65536, FIRST_MESSAGE_KEY, false},
    {MESSAGE_SET_NUMBER - 65536, FIRST_MESSAGE_KEY, false},
    {INT_MIN, FIRST_MESSAGE_KEY, false},
    {INT_MAX, FIRST_MESSAGE_KEY, false},
    {MESSAGE_SET_NUMBER + 65536, LAST_MESSAGE_KEY, false},
};

TEST_P(ModuleContract, LookupAtEveryEdge) {
    FakeHost host;
    CatalogHandle *handle = bind_and_create(host);
    ASSERT_NE(handle, nullptr);
    const char sentinel[] = "untouched";
    for (const Lookup &l : lookups) {
        // The pointer is reset for each row, so a miss must actively store null; a text left over
        // from an earlier hit or an untouched pointer would both fail below.
        const char *text = sentinel;
        const QzStatus status = handle->get_text(handle, &text, l.set, l.key);
        if (l.found) {
            EXPECT_EQ(status, STATUS_OK) << l.set << "/" << l.key;
            ASSERT_NE(text, nullptr);
            EXPECT_NE(text[0], '\0');
        } else {
            EXPECT_EQ(status, STATUS_NOT_FOUND) << l.set << "/" << l.key;
            EXPECT_EQ(text, nullptr) << l.set << "/" << l.key;
        }
    }
    for (int32_t set : {MESSAGE_SET_NUMBER, MESSAGE_SET_NUMBER - 1, 0, MAX_SET_NUMBER + 1, -1, INT_MIN, INT_MAX,
                        MESSAGE_SET_NUMBER + 65536})
        EXPECT_EQ(handle->has_set(handle, set), set == MESSAGE_SET_NUMBER ? STATUS_OK : STATUS_NOT_FOUND) << set;
    // The one allocation counted is the handle's own block from creation.
    EXPECT_TRUE(host.pool_alloc_calls().size() == 1u) << "lookups allocate nothing";
    handle->destroy(handle);
}

TEST_P(ModuleContract, NullHandleIsReportedAndTextLeftAlone) {
    FakeHost host;
    CatalogHandle *handle = bind_and_create(host);
    ASSERT_NE(handle, nullptr);
    const char sentinel[] = "untouched";
    const char *text = sentinel;
    EXPECT_EQ(handle->get_text(nullptr, &text, MESSAGE_SET_NUMBER, FIRST_MESSAGE_KEY), STATUS_NO_HANDLE);
    EXPECT_EQ(text, sentinel);
    // Set and key are invalid as well here, yet the answer is STATUS_NO_HANDLE and not
    // STATUS_NOT_FOUND: the handle is checked before the numbers. Unlike a miss on a valid handle,
    // this leaves the caller's text pointer as it was.
    EXPECT_EQ(handle->get_text(nullptr, &text, -5, -5), STATUS_NO_HANDLE);
    EXPECT_EQ(text, sentinel);
    EXPECT_EQ(handle->has_set(nullptr, MESSAGE_SET_NUMBER), STATUS_NO_HANDLE);
    EXPECT_EQ(handle->has_set(nullptr, 5000), STATUS_NO_HANDLE);
    handle->destroy(handle);
}

// The generator uses the locale itself as the test's name suffix. googletest accepts just letters,
// digits and underscores there and wants each name once, so a locale with a hyphen would need
// converting.
INSTANTIATE_TEST_SUITE_P(Editions, ModuleContract, ::testing::ValuesIn(built_modules::locales()),
                         [](const auto &param_info) { return param_info.param; });

} // namespace
