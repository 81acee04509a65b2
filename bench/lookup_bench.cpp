// Lookup cost of a module next to the catalog systems a user would
// otherwise pick, on the same 167 texts in the same run, plus the cost of a
// module's whole life and the scaling over threads. Prints Google
// Benchmark's own lines, then a table of medians with ratios.
#include <benchmark/benchmark.h>

#include "lookups.h"
#include "report.h"

namespace {

using bench::peers;

template <typename Lookup>
void run_lookups(benchmark::State &state, const std::vector<int32_t> &keys, Lookup lookup) {
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 997 % keys.size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(keys[i]));
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void floor_text(benchmark::State &s) { run_lookups(s, bench::many_orders, bench::floor_lookup); }
void get_text(benchmark::State &s) { run_lookups(s, bench::many_orders, bench::module_lookup); }
void get_text_one_order(benchmark::State &s) { run_lookups(s, bench::one_order, bench::module_lookup); }
void plain_search(benchmark::State &s) { run_lookups(s, bench::many_orders, bench::plain_lookup); }
void plain_search_one_order(benchmark::State &s) { run_lookups(s, bench::one_order, bench::plain_lookup); }
void catgets_lookup(benchmark::State &s) { run_lookups(s, bench::many_orders, bench::catgets_lookup); }
void dgettext_lookup(benchmark::State &s) { run_lookups(s, bench::many_orders, bench::dgettext_lookup); }
void icu_by_index(benchmark::State &s) { run_lookups(s, bench::many_orders, bench::icu_by_index); }
void icu_by_key(benchmark::State &s) { run_lookups(s, bench::many_orders, bench::icu_by_key); }

void module_life(benchmark::State &state) {
    for (auto _ : state) {
        const std::string error = bench::module_life();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}

void catopen_catclose(benchmark::State &state) {
    for (auto _ : state) bench::catopen_catclose();
}

// Keeps the medians for the closing table.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, bench::Figure> medians;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median") continue;
            bench::Figure f;
            f.ns = run.GetAdjustedRealTime(); // in ns: every benchmark below uses kNanosecond
            if (auto it = run.counters.find("items_per_second"); it != run.counters.end()) f.per_second = it->second;
            medians[run.run_name.function_name + (run.threads > 1 || run.run_name.threads.size() ? "/" + std::to_string(run.threads) : "")] = f;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv) {
    if (!bench::open_peers(peers)) return 1;
    benchmark::Initialize(&argc, argv);
    const int repetitions = 7;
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

    const std::vector<int> thread_counts = bench::thread_counts();
    for (int n : thread_counts)
        benchmark::RegisterBenchmark("get_text_threads", get_text)->Threads(n)->UseRealTime()
            ->Unit(benchmark::kNanosecond)->Repetitions(repetitions)->ReportAggregatesOnly(true)->MinTime(0.2);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::print_table(reporter.medians, thread_counts);
    benchmark::Shutdown();
    close_peers(peers);
    return 0;
}
