/*
 * Prints the closing table from a map of medians and picks the thread counts to measure. The two
 * functions share a contract: a driver runs the counts from thread_counts, stores each result as
 * get_text_threads/N, and hands the same list to print_table. That function prints the ratios
 * first and the scaling over threads after them.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace bench {

void print_table(const std::map<std::string, Figure> &m, const std::vector<int> &thread_counts) {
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
        if (m.find(row[0]) == m.end()) continue;
        const double ns = at(row[0]);
        // A missing floor or get_text figure reads as 0, and its ratio then prints as 0.00 instead
        // of dividing by zero. With a floor of 2 ns, a lookup of 9 ns shows 4.50.
        std::printf("%-34s %12.1f %10.2f %12.2f\n", row[1], ns, floor > 0 ? ns / floor : 0.0, mine > 0 ? ns / mine : 0.0);
    }
    const double plain = at("plain_search");
    // A figure below 1 means that get_text is the faster one.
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
        // Relies on 1 coming first in the list; until this baseline is known the share prints as
        // 0.0%. Two threads at 1.5 times the single rate show 75.0%.
        if (n == 1) one = it->second.per_second;
        std::printf("%-10d %16.3e %11.1f%%\n", n, it->second.per_second,
                    one > 0 ? 100.0 * it->second.per_second / (one * n) : 0.0);
    }
}

std::vector<int> thread_counts() {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> counts;
    // Takes powers of two strictly below the core count, so adding the count itself makes no
    // duplicate: 6 cores give 1, 2, 4, 6, and one core gives just 1.
    for (int n = 1; n < cores; n *= 2) counts.push_back(n);
    counts.push_back(cores);
    return counts;
}

} // namespace bench
