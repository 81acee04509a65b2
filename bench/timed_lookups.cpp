// The benchmark for a build that has no Google Benchmark for its target (a
// cross build). The same lookups on the same keys, every peer checked to
// give the module's texts before any timing, and the same closing table;
// each figure is the median of seven runs timed by the steady clock. Under
// an emulator the figures mean nothing; what counts there is that it runs
// and finds every text.
//
//   lookup_bench [--quick]     --quick: one short run of each, for a check
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "lookups.h"
#include "report.h"

namespace {

using bench::peers;
using Clock = std::chrono::steady_clock;

struct Settings {
    int repetitions = 7;
    double min_seconds = 0.2; // of one timed run
};

std::size_t missing_texts = 0;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `count` lookups over `keys` from `first`; counts the keys that gave
// no text (none should), which also keeps the results alive.
template <typename Lookup>
std::size_t run_lookups(const std::vector<int32_t> &keys, std::size_t first, std::size_t count, Lookup lookup) {
    std::size_t missing = 0;
    for (std::size_t n = 0, i = first % keys.size(); n < count; ++n) {
        missing += lookup(keys[i]) == nullptr;
        if (++i == keys.size()) i = 0;
    }
    return missing;
}

// The median time of one call of `once(count)`, in ns per item, with count
// grown until one run lasts the minimum time.
double median_ns(const Settings &settings, const std::function<void(std::size_t)> &once) {
    std::size_t count = 64;
    for (;;) {
        const auto start = Clock::now();
        once(count);
        if (seconds_since(start) >= settings.min_seconds || count >= (std::size_t{1} << 40)) break;
        count *= 2;
    }
    std::vector<double> ns;
    for (int r = 0; r < settings.repetitions; ++r) {
        const auto start = Clock::now();
        once(count);
        ns.push_back(seconds_since(start) * 1e9 / static_cast<double>(count));
    }
    std::nth_element(ns.begin(), ns.begin() + static_cast<std::ptrdiff_t>(ns.size() / 2), ns.end());
    return ns[ns.size() / 2];
}

template <typename Lookup>
bench::Figure time_lookups(const Settings &settings, const std::vector<int32_t> &keys, Lookup lookup) {
    bench::Figure f;
    f.ns = median_ns(settings, [&](std::size_t count) { missing_texts += run_lookups(keys, 0, count, lookup); });
    f.per_second = 1e9 / f.ns;
    return f;
}

// get_text on `threads` threads at once; per_second counts all of them.
bench::Figure time_threads(const Settings &settings, int threads) {
    bench::Figure f;
    const double ns = median_ns(settings, [&](std::size_t count) {
        std::vector<std::size_t> missing(static_cast<std::size_t>(threads));
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                missing[static_cast<std::size_t>(t)] =
                    run_lookups(bench::many_orders, static_cast<std::size_t>(t) * 997, count, bench::module_lookup);
            });
        for (std::thread &thread : pool) thread.join();
        for (std::size_t m : missing) missing_texts += m;
    });
    f.ns = ns;
    f.per_second = 1e9 / ns * threads;
    return f;
}

int usage(std::FILE *to, int status) {
    std::fprintf(to, "usage: lookup_bench [--quick]\n"
                     "  --quick  one short run of each lookup: checks that everything runs\n");
    return status;
}

} // namespace

int main(int argc, char **argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            settings.repetitions = 1;
            settings.min_seconds = 0.001;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            return usage(stdout, 0);
        } else {
            std::fprintf(stderr, "lookup_bench: unknown argument '%s'\n", argv[i]);
            return usage(stderr, 2);
        }
    }
    if (!bench::open_peers(peers)) return 1;
    std::printf("lookup_bench: steady clock, median of %d run(s) of at least %g s each%s\n",
                settings.repetitions, settings.min_seconds, QZBENCH_WITH_ICU ? "" : "; no ICU in this build");

    std::map<std::string, bench::Figure> medians;
    medians["floor"] = time_lookups(settings, bench::many_orders, bench::floor_lookup);
    medians["get_text"] = time_lookups(settings, bench::many_orders, bench::module_lookup);
    medians["get_text_one_order"] = time_lookups(settings, bench::one_order, bench::module_lookup);
    medians["plain_search"] = time_lookups(settings, bench::many_orders, bench::plain_lookup);
    medians["plain_search_one_order"] = time_lookups(settings, bench::one_order, bench::plain_lookup);
    medians["catgets_lookup"] = time_lookups(settings, bench::many_orders, bench::catgets_lookup);
    medians["dgettext_lookup"] = time_lookups(settings, bench::many_orders, bench::dgettext_lookup);
#if QZBENCH_WITH_ICU
    medians["icu_by_index"] = time_lookups(settings, bench::many_orders, bench::icu_by_index);
    medians["icu_by_key"] = time_lookups(settings, bench::many_orders, bench::icu_by_key);
#endif
    std::string life_error;
    medians["module_life"].ns = median_ns(settings, [&](std::size_t count) {
        for (std::size_t n = 0; n < count && life_error.empty(); ++n) life_error = bench::module_life();
    });
    medians["catopen_catclose"].ns = median_ns(settings, [](std::size_t count) {
        for (std::size_t n = 0; n < count; ++n) bench::catopen_catclose();
    });

    const std::vector<int> thread_counts = bench::thread_counts();
    for (int n : thread_counts) medians["get_text_threads/" + std::to_string(n)] = time_threads(settings, n);

    bench::print_table(medians, thread_counts);
    close_peers(peers);
    if (!life_error.empty()) {
        std::fprintf(stderr, "lookup_bench: module life: %s\n", life_error.c_str());
        return 1;
    }
    if (missing_texts != 0) {
        std::fprintf(stderr, "lookup_bench: %zu lookups found no text\n", missing_texts);
        return 1;
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
