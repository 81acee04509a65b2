// Rendering a text through the host kit against what it cannot beat: a
// plain copy of the same text plus the host's callbacks, for key 111 (the
// longest report, eight arguments and nine line breaks) and key 26 (a star
// form) of every built edition.
//   kit:      qzhost_render into a buffer of 4096 bytes, the host's argument
//             function appending each argument with qzhost_write_string.
//   baseline: the text's length found and its bytes copied (it is handed
//             over NUL-terminated, to both), then, once per argument
//             directive and through a pointer, a function of the host's
//             doing the same appends (strlen, a bound, memcpy) to the
//             buffer; the directives are read beforehand, outside the
//             timing. The baseline writes "%n" as it stands and reads no
//             notation: all the kit does beyond it counts against the kit.
// Prints nanoseconds per text, medians of several repetitions, and the
// ratio; the goal is at most 2.
//   render_bench [--quick]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "qzlex731/hostkit/malloc_host.h"
#include "qzlex731/hostkit/module_library.h"
#include "qzlex731/hostkit/text_notation.h"

namespace {

namespace hostkit = qzlex731::hostkit;

// The host's arguments, as short as real ones: names, counts.
const char *const arguments[] = {"ORDERS",  "/data/load/orders.csv", "/data/load/orders.log", "120000",
                                 "17",      "3",                     "0",                     "119980"};

// The host's callback, the same work in both runs: one argument (two for a
// star form) appended.
int write_argument(void *, const QzHostPiece *d, QzHostOutput *out) {
    int failed = qzhost_write_string(out, arguments[(d->argument - 1) % 8]);
    if (!failed && d->star) failed = qzhost_write_string(out, arguments[(d->star_argument - 1) % 8]);
    return failed;
}

// The baseline's host: the same work for each argument directive, called
// through a pointer once per directive as the kit calls the host's
// function, appending to a plain buffer with the bound that an
// snprintf-like writer keeps.
struct PlainOutput {
    char *at;
    char *end;
};
struct PlainDirective {
    int argument, star_argument;
    bool star;
};
void plain_append(PlainOutput &out, const char *string) {
    const std::size_t n = std::strlen(string);
    if (n <= static_cast<std::size_t>(out.end - out.at)) {
        std::memcpy(out.at, string, n);
        out.at += n;
    }
}
using PlainCallback = void (*)(PlainOutput &, const PlainDirective &);
void plain_argument(PlainOutput &out, const PlainDirective &d) {
    plain_append(out, arguments[(d.argument - 1) % 8]);
    if (d.star) plain_append(out, arguments[(d.star_argument - 1) % 8]);
}

inline void keep(const void *p) { asm volatile("" : : "r"(p) : "memory"); }

template <class F>
double median_ns(F &&run, int iterations, int repetitions) {
    std::vector<double> figures;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iterations; ++i) run();
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        figures.push_back(took.count() / iterations);
    }
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

struct Row {
    std::string locale;
    int key;
    std::size_t bytes;
    double kit_ns, plain_ns;
};

} // namespace

int main(int argc, char **argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int iterations = quick ? 2000 : 200000, repetitions = quick ? 3 : 9;
    std::vector<Row> rows;
    std::istringstream locales(QZBENCH_LOCALES);
    for (std::string locale; std::getline(locales, locale, ';');) {
        hostkit::ModuleLibrary module;
        CatalogHandle *handle = nullptr;
        if (module.load(std::string(QZBENCH_MODULE_DIR) + "/" + hostkit::module_file_name(locale),
                        hostkit::module_name(locale)))
            handle = module.open_catalog(hostkit::malloc_host());
        if (handle == nullptr) {
            std::fprintf(stderr, "render_bench: %s\n", module.error().c_str());
            return 1;
        }
        for (int key : {111, 26}) {
            const char *text = nullptr;
            if (handle->get_text(handle, &text, MESSAGE_SET_NUMBER, key) != STATUS_OK) {
                std::fprintf(stderr, "render_bench: no key %d in %s\n", key, locale.c_str());
                return 1;
            }
            // What the baseline's host knows beforehand: the argument
            // directives, in the text's order.
            std::vector<PlainDirective> directives;
            QzHostReader reader;
            QzHostPiece piece;
            qzhost_reader_start(&reader, text);
            while (qzhost_next_piece(&reader, &piece) == 1)
                if (piece.kind == QZHOST_PIECE_ARGUMENT)
                    directives.push_back({piece.argument, piece.star_argument, piece.star != 0});
            const std::size_t length = std::strlen(text);
            static char buffer[4096];
            QzHostRenderCallbacks cb = QZHOST_RENDER_CALLBACKS_INIT;
            cb.argument = write_argument;
            QzHostRendered rendered{};
            const double kit = median_ns(
                [&] {
                    qzhost_render(text, &cb, buffer, sizeof buffer, &rendered);
                    keep(buffer);
                },
                iterations, repetitions);
            volatile PlainCallback call = plain_argument;
            const double plain = median_ns(
                [&] {
                    // A plain copy of the text as the host holds it, NUL-
                    // terminated, as the kit gets it: its length found,
                    // then its bytes copied.
                    const std::size_t n = std::strlen(text);
                    std::memcpy(buffer, text, n + 1);
                    PlainOutput out{buffer + n + 1, buffer + sizeof buffer};
                    for (const PlainDirective &d : directives) call(out, d);
                    keep(buffer);
                },
                iterations, repetitions);
            rows.push_back({locale, key, length, kit, plain});
        }
        handle->destroy(handle);
    }
    std::printf("| edition | key | bytes | render ns | copy + callbacks ns | ratio |\n|---|---:|---:|---:|---:|---:|\n");
    double worst = 0;
    for (const Row &r : rows) {
        const double ratio = r.kit_ns / r.plain_ns;
        worst = std::max(worst, ratio);
        std::printf("| %s | %d | %zu | %.1f | %.1f | %.2f |\n", r.locale.c_str(), r.key, r.bytes, r.kit_ns, r.plain_ns,
                    ratio);
    }
    std::printf("highest ratio %.2f (goal: at most 2); medians of %d repetitions of %d renderings\n", worst,
                repetitions, iterations);
    return 0;
}
