// The closing table of the benchmark, the same for either driver: medians
// by benchmark name, with their ratios to the floor and to get_text.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

struct Figure {
    double ns = 0;            // median real time per iteration
    double per_second = 0;    // median items per second, all threads
};

// `medians` is keyed by benchmark name ("get_text"), thread runs as
// "get_text_threads/N". Rows with no figure (a peer this build lacks) are left out.
void print_table(const std::map<std::string, Figure> &medians, const std::vector<int> &thread_counts);

// 1, 2, 4, ... and the core count itself.
std::vector<int> thread_counts();

} // namespace bench
