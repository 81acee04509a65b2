// The module's loader entry: called by the loader on load, on every thread's
// start and end and on unload, it answers 1 each time and does nothing else.
//
// The loader calls a DLL's entry through the address it keeps in the
// module's loader record (the EntryPoint field, which winternl.h leaves
// unnamed as Reserved3[0]). Putting a recorder there, after the load, lets
// the test see each later call and the entry's own answer to it.
#include <gtest/gtest.h>

#include <winternl.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "loaded_dll.h"

namespace {

using windows_test::LoadedDll;
using EntryFn = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);

struct EntryCall {
    DWORD reason;
    DWORD thread;
    BOOL result;
};

std::mutex calls_mutex;
std::vector<EntryCall> calls;
EntryFn module_entry = nullptr;

BOOL WINAPI recording_entry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    const BOOL result = module_entry(instance, reason, reserved);
    std::lock_guard lock(calls_mutex);
    calls.push_back({reason, GetCurrentThreadId(), result});
    return result;
}

// The loader's record of a loaded module, found by its base address.
LDR_DATA_TABLE_ENTRY *loader_record(HMODULE module) {
    // GCC takes the header's gs-relative read for an out-of-bounds access.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    PEB_LDR_DATA *ldr = NtCurrentTeb()->ProcessEnvironmentBlock->Ldr;
#pragma GCC diagnostic pop
    LIST_ENTRY *head = &ldr->InMemoryOrderModuleList;
    for (LIST_ENTRY *link = head->Flink; link != head; link = link->Flink) {
        auto *record = CONTAINING_RECORD(link, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
        if (record->DllBase == module) return record;
    }
    return nullptr;
}

PVOID &entry_point_of(LDR_DATA_TABLE_ENTRY *record) { return record->Reserved3[0]; }

class LoaderEntry : public ::testing::TestWithParam<std::string> {};

TEST_P(LoaderEntry, LoadAndUnloadWithNothingInBetween) {
    for (int round = 0; round < 3; ++round) {
        LoadedDll dll(GetParam());
        // The loader fails the load when the entry does not answer 1 to
        // process attach.
        ASSERT_TRUE(dll) << "error " << dll.load_error();
        EXPECT_TRUE(dll.unload());
    }
}

TEST_P(LoaderEntry, AnswersOneToEveryReasonWhateverItsArguments) {
    LoadedDll dll(GetParam());
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    const DWORD rva = dll.headers().OptionalHeader.AddressOfEntryPoint;
    auto entry = reinterpret_cast<EntryFn>(const_cast<unsigned char *>(dll.at(rva)));
    for (DWORD reason : {DWORD{DLL_PROCESS_ATTACH}, DWORD{DLL_THREAD_ATTACH}, DWORD{DLL_THREAD_DETACH},
                         DWORD{DLL_PROCESS_DETACH}, DWORD{0xFFFFFFFF}}) {
        EXPECT_EQ(entry(dll.get(), reason, nullptr), 1) << "reason " << reason;
        EXPECT_EQ(entry(nullptr, reason, reinterpret_cast<LPVOID>(1)), 1) << "reason " << reason;
    }
}

TEST_P(LoaderEntry, CalledOnEveryThreadStartAndEndAndOnUnload) {
    LoadedDll dll(GetParam());
    ASSERT_TRUE(dll) << "error " << dll.load_error();
    LDR_DATA_TABLE_ENTRY *record = loader_record(dll.get());
    ASSERT_NE(record, nullptr);
    const DWORD rva = dll.headers().OptionalHeader.AddressOfEntryPoint;
    ASSERT_EQ(entry_point_of(record), dll.at(rva)) << "the loader calls the header's entry point";
    module_entry = reinterpret_cast<EntryFn>(entry_point_of(record));
    calls.clear();
    entry_point_of(record) = reinterpret_cast<PVOID>(&recording_entry);

    // All alive at once, so no two of them share a thread id.
    constexpr int thread_count = 4;
    std::vector<DWORD> thread_ids(thread_count);
    std::atomic<int> running{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < thread_count; ++i)
        threads.emplace_back([&, i] {
            thread_ids[i] = GetCurrentThreadId();
            ++running;
            while (running.load() < thread_count) Sleep(0);
        });
    for (std::thread &t : threads) t.join();
    EXPECT_TRUE(dll.unload());

    std::lock_guard lock(calls_mutex);
    ASSERT_FALSE(calls.empty());
    for (const EntryCall &c : calls) EXPECT_EQ(c.result, 1) << "reason " << c.reason;
    // Each thread we started: attached once, then detached once. The loader
    // may start threads of its own; those are not counted.
    for (DWORD id : thread_ids) {
        std::vector<DWORD> reasons;
        for (const EntryCall &c : calls)
            if (c.thread == id) reasons.push_back(c.reason);
        EXPECT_EQ(reasons, (std::vector<DWORD>{DLL_THREAD_ATTACH, DLL_THREAD_DETACH})) << "thread " << id;
    }
    EXPECT_EQ(calls.back().reason, static_cast<DWORD>(DLL_PROCESS_DETACH));
    EXPECT_EQ(calls.back().thread, GetCurrentThreadId());
}

INSTANTIATE_TEST_SUITE_P(Editions, LoaderEntry, ::testing::ValuesIn(windows_test::edition_modules()),
                         [](const auto &param_info) { return param_info.param; });

} // namespace
