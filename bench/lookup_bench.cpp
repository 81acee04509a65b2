// Lookup cost of a module next to the catalog systems a user would
// otherwise pick, on the same 167 texts in the same run, plus the cost of a
// module's whole life and the scaling over threads. Prints Google
// Benchmark's own lines, then a table of medians with ratios.
#include <benchmark/benchmark.h>
#include <libintl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "malloc_host.h"
#include "peers.h"

namespace {

// Filled by open_peers in main before any benchmark runs. The lambdas below reach it as a global,
// so they need no captures.
bench::Peers peers;

// Keys 1..167 in `orders` different shuffles back to back, so that the
// branch predictor cannot learn one order; orders == 1 repeats one shuffle.
std::vector<int32_t> key_sequence(std::size_t orders) {
    std::vector<int32_t> one(MESSAGE_KEY_COUNT);
    std::iota(one.begin(), one.end(), FIRST_MESSAGE_KEY);
    // The fixed seed makes every call start with the same shuffle, so one_order is exactly the
    // first block of many_orders.
    std::mt19937 rng(20240611);
    std::vector<int32_t> out;
    for (std::size_t i = 0; i < orders; ++i) {
        // Shuffles the previous order again, not a sorted list. Each block is still a permutation,
        // so every key occurs once per block and all keys weigh the same.
        std::shuffle(one.begin(), one.end(), rng);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

const std::vector<int32_t> many_orders = key_sequence(512);
const std::vector<int32_t> one_order = key_sequence(1);

template <typename Lookup>
void run_lookups(benchmark::State &state, const std::vector<int32_t> &keys, Lookup lookup) {
    // Each thread starts 997 keys after the one before it, so that threads do not walk the same
    // keys in step. The remainder keeps the start in range: over the 167 keys of one_order, thread
    // 2 would start at 1994 % 167 = 157.
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 997 % keys.size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(keys[i]));
        // Wraps by a compare, since a remainder here would put a division into every timed
        // iteration.
        if (++i == keys.size()) i = 0;
    }
    // One lookup is one item. This yields the items_per_second counter that MedianReporter picks
    // up for the thread table.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

const char *module_lookup(int32_t key) {
    const char *text = nullptr;
    peers.handle->get_text(peers.handle, &text, MESSAGE_SET_NUMBER, key);
    return text;
}

// Takes the same handle and arguments as module_lookup, so that the two figures differ by the
// search and not by the call.
const char *plain_lookup(int32_t key) {
    const char *text = nullptr;
    peers.plain_get_text(peers.handle, &text, MESSAGE_SET_NUMBER, key);
    return text;
}

void floor_text(benchmark::State &s) { run_lookups(s, many_orders, [](int32_t k) { return peers.floor(k); }); }
void get_text(benchmark::State &s) { run_lookups(s, many_orders, module_lookup); }
void get_text_one_order(benchmark::State &s) { run_lookups(s, one_order, module_lookup); }
void plain_search(benchmark::State &s) { run_lookups(s, many_orders, plain_lookup); }
void plain_search_one_order(benchmark::State &s) { run_lookups(s, one_order, plain_lookup); }
void catgets_lookup(benchmark::State &s) {
    run_lookups(s, many_orders, [](int32_t k) { return catgets(peers.catalog, MESSAGE_SET_NUMBER, k, ""); });
}
void dgettext_lookup(benchmark::State &s) {
    run_lookups(s, many_orders, [](int32_t k) { return dgettext("qzlexbench", peers.gettext_ids[k - FIRST_MESSAGE_KEY]); });
}
void icu_by_index(benchmark::State &s) {
    run_lookups(s, many_orders, [](int32_t k) {
        // ICU calls return at once when the status passed in already holds an error, so each
        // lookup starts with a fresh one.
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        // ICU keeps a table sorted by key name, and the zero-padded names k001, k002, ... sort in
        // numeric order, so key 10 is at index 9. Without the padding k10 would come before k2.
        return ures_getStringByIndex(peers.bundle, k - FIRST_MESSAGE_KEY, &length, &status);
    });
}
void icu_by_key(benchmark::State &s) {
    // Built once, on the first call and before run_lookups starts its loop, so formatting the
    // names is not timed.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        char name[8];
        for (int k = FIRST_MESSAGE_KEY; k <= LAST_MESSAGE_KEY; ++k) {
            std::snprintf(name, sizeof name, "k%03d", k);
            out.emplace_back(name);
        }
        return out;
    }();
    run_lookups(s, many_orders, [](int32_t k) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        return ures_getStringByKey(peers.bundle, names[static_cast<std::size_t>(k - FIRST_MESSAGE_KEY)].c_str(), &length, &status);
    });
}

// Load, bind, create, destroy, unload: the whole life of a module.
void module_life(benchmark::State &state) {
    for (auto _ : state) {
        hostkit::ModuleLibrary library;
        if (!library.load(peers.life_path, peers.life_name)) {
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            state.SkipWithError(library.error().c_str());
            break;
        }
        uint64_t major = 0, minor = 0;
        library.qzextver(hostkit::malloc_host(), &major, &minor);
        CatalogHandle *handle = library.create(nullptr);
        benchmark::DoNotOptimize(handle);
        // The handle goes first, while the module that made it is still loaded; after the unload
        // its destroy pointer could no longer be called.
        handle->destroy(handle);
        library.unload();
    }
}

void catopen_catclose(benchmark::State &state) {
    for (auto _ : state) {
        nl_catd catalog = catopen(peers.catalog_path.c_str(), 0);
        benchmark::DoNotOptimize(catalog);
        catclose(catalog);
    }
}

struct Figure {
    double ns = 0;            // median real time per iteration
    double per_second = 0;    // median items per second, all threads
};

// Keeps the medians for the closing table.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Figure> medians;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median") continue;
            Figure f;
            f.ns = run.GetAdjustedRealTime(); // in ns: every benchmark below uses kNanosecond
            if (auto it = run.counters.find("items_per_second"); it != run.counters.end()) f.per_second = it->second;
            // Threads(1) also sets run_name.threads, so the one-thread run is stored as
            // get_text_threads/1, the name print_table looks up for its baseline. Benchmarks
            // registered without Threads, such as floor, keep the bare name.
            medians[run.run_name.function_name + (run.threads > 1 || run.run_name.threads.size() ? "/" + std::to_string(run.threads) : "")] = f;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void print_table(const std::map<std::string, Figure> &m, const std::vector<int> &thread_counts) {
    // A name with no median, for instance one filtered out on the command line, reads as 0; the
    // divisions below test for that.
    auto at = [&](const std::string &name) { auto it = m.find(name); return it == m.end() ? 0.0 : it->second.ns; };
    const double floor = at("floor"), mine = at("get_text");
    std::printf("\n%-34s %12s %10s %12s\n", "lookup (median of repetitions)", "ns", "x floor", "x get_text");
    const char *rows[][2] = {
        {"floor", "floor: indirect call, direct index"},
        {"get_text", "get_text, 512 shuffled orders"},
        {"get_text_one_order", "get_text, one order repeated"},
        {"plain_search", "plain search, 512 shuffled orders"},
        {"plain_search_one_order", "plain search, one order repeated"},
        {"catgets_lookup", "catgets (gencat catalog)"},
        {"dgettext_lookup", "dgettext (msgfmt .mo)"},
        {"icu_by_index", "ICU resource bundle, by index"},
        {"icu_by_key", "ICU resource bundle, by key"},
        {"module_life", "module life: load..unload"},
        {"catopen_catclose", "catopen + catclose"},
    };
    for (auto &row : rows) {
        const double ns = at(row[0]);
        std::printf("%-34s %12.1f %10.2f %12.2f\n", row[1], ns, floor > 0 ? ns / floor : 0.0, mine > 0 ? ns / mine : 0.0);
    }
    const double plain = at("plain_search");
    if (plain > 0) std::printf("\nget_text / plain search (shuffled): %.2f\n", mine / plain);
    const double life = at("module_life"), cat = at("catopen_catclose");
    if (cat > 0) std::printf("module life / catopen+catclose: %.2f\n", life / cat);
    std::printf("\nNotes: every lookup runs the same shuffled keys; lookups on one thread are\n"
                "independent, so these are throughput figures. The module's search and the plain\n"
                "one examine the same rows with the same early end; on shuffled keys both pay for\n"
                "the exit at a key-dependent step, which no select removes, and on one repeated\n"
                "order the predictor learns the plain search's branches.\n");

    std::printf("\n%-10s %16s %12s\n", "threads", "lookups/s", "of linear");
    double one = 0;
    for (int n : thread_counts) {
        auto it = m.find("get_text_threads/" + std::to_string(n));
        if (it == m.end()) continue;
        // The list starts with 1, so the baseline is set before the larger counts need it. With
        // 1e9 lookups/s on one thread and 3.6e9 on four, the last column is 100 * 3.6e9 / (1e9 *
        // 4) = 90%.
        if (n == 1) one = it->second.per_second;
        std::printf("%-10d %16.3e %11.1f%%\n", n, it->second.per_second,
                    one > 0 ? 100.0 * it->second.per_second / (one * n) : 0.0);
    }
}

} // namespace

int main(int argc, char **argv) {
    // Has to come before the benchmarks run, as it fills what they read; a peer with a differing
    // text ends the program here.
    if (!bench::open_peers(peers)) return 1;
    benchmark::Initialize(&argc, argv);
    const int repetitions = 7;
    // The names given here are the keys print_table looks up, so a renamed benchmark needs its row
    // changed too. The unit has to stay nanoseconds, because MedianReporter stores the adjusted
    // time as it is.
    auto lookup = [&](const char *name, void (*fn)(benchmark::State &)) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kNanosecond)->Repetitions(repetitions)
            ->ReportAggregatesOnly(true)->MinTime(0.2);
    };
    lookup("floor", floor_text);
    lookup("get_text", get_text);
    lookup("get_text_one_order", get_text_one_order);
    lookup("plain_search", plain_search);
    lookup("plain_search_one_order", plain_search_one_order);
    lookup("catgets_lookup", catgets_lookup);
    lookup("dgettext_lookup", dgettext_lookup);
    lookup("icu_by_index", icu_by_index);
    lookup("icu_by_key", icu_by_key);
    lookup("module_life", module_life);
    lookup("catopen_catclose", catopen_catclose);

    // 1, 2, 4, ... and the core count itself.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> thread_counts;
    // Stops below the core count, which is then added once: 12 cores give 1, 2, 4, 8, 12 and 8
    // cores give 1, 2, 4, 8.
    for (int n = 1; n < cores; n *= 2) thread_counts.push_back(n);
    thread_counts.push_back(cores);
    // UseRealTime makes the rate count against elapsed time instead of CPU time, which is what the
    // scaling column needs.
    for (int n : thread_counts)
        benchmark::RegisterBenchmark("get_text_threads", get_text)->Threads(n)->UseRealTime()
            ->Unit(benchmark::kNanosecond)->Repetitions(repetitions)->ReportAggregatesOnly(true)->MinTime(0.2);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_table(reporter.medians, thread_counts);
    benchmark::Shutdown();
    close_peers(peers);
    return 0;
}
