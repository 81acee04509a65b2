/* example LOCALE KEY [ARG...]: prints the text of KEY in the installed
 * edition LOCALE filled in with the ARGs, through the host kit's C
 * interface: the kit reads the text and calls this host for each argument
 * directive. It is built with pkg-config alone; `make` here does it:
 *   cc example.c $(pkg-config --cflags qzlex731) \
 *      -DMODULE_DIR=\"$(pkg-config --variable=moduledir qzlex731)\" \
 *      $(pkg-config --libs qzlex731) -o example */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <qzlex731/hostkit/host_kit.h>
#include <qzlex731/hostkit/text_notation.h>

/* The host's arguments, argument number N in args[N - 1]. */
struct arguments {
    char **args;
    int count;
};

static int write_argument(const struct arguments *a, int number, QzHostOutput *out) {
    return number >= 1 && number <= a->count ? qzhost_write_string(out, a->args[number - 1]) : 0;
}

/* This host's formatter: an argument as given, whatever the width or
 * precision; a star form's two arguments joined by a slash. Class prefixes,
 * the bare %1 and break marks write nothing, %n a newline (the kit's
 * defaults). */
static int argument(void *context, const QzHostPiece *directive, QzHostOutput *out) {
    const struct arguments *a = context;
    int failed = write_argument(a, directive->argument, out);
    if (!failed && directive->star) failed = qzhost_write_string(out, "/");
    if (!failed && directive->star) failed = write_argument(a, directive->star_argument, out);
    return failed;
}

static int sink(void *context, const char *bytes, size_t length) {
    return fwrite(bytes, 1, length, context) == length ? 0 : 1;
}

/* The arguments a text takes: its highest argument number. */
static int arguments_taken(const char *text) {
    QzHostReader reader;
    QzHostPiece piece;
    int most = 0;
    qzhost_reader_start(&reader, text);
    while (qzhost_next_piece(&reader, &piece) == 1) {
        if (piece.kind != QZHOST_PIECE_ARGUMENT) continue;
        if (piece.argument > most) most = piece.argument;
        if (piece.star_argument > most) most = piece.star_argument;
    }
    return most;
}

/* The text filled in, on standard output; the exit status. */
static int render(const char *text, long long key, struct arguments *a) {
    const int taken = arguments_taken(text);
    if (taken != a->count) {
        fprintf(stderr, "example: key %lld takes %d arguments, %d given\n", key, taken, a->count);
        return 2;
    }
    QzHostRenderCallbacks callbacks = QZHOST_RENDER_CALLBACKS_INIT;
    callbacks.context = a;
    callbacks.argument = argument;
    QzHostRendered rendered;
    const int status = qzhost_render_to(text, &callbacks, sink, stdout, &rendered);
    if (status != QZHOST_TEXT_OK) {
        fprintf(stderr, "example: key %lld: %s at byte %zu\n", key, qzhost_text_status_name(status), rendered.offset);
        return 1;
    }
    fputc('\n', stdout);
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: example LOCALE KEY [ARG...]\n");
        return 2;
    }
    char *end = NULL;
    errno = 0;
    const long long key = strtoll(argv[2], &end, 10);
    if (errno != 0 || end == argv[2] || *end != '\0' || key < INT32_MIN || key > INT32_MAX) {
        fprintf(stderr, "example: the KEY must be a decimal number\n");
        return 2;
    }
    struct arguments a = {argv + 3, argc - 3};

    QzHostModule *module = qzhost_load_edition(MODULE_DIR, argv[1]);
    CatalogHandle *handle = qzhost_open_catalog(module, qzhost_malloc_services(), NULL);
    int status = 1;
    if (handle == NULL) {
        fprintf(stderr, "example: %s: %s\n", qzhost_stage_name(qzhost_stage(module)), qzhost_error(module));
    } else {
        const char *text = NULL;
        const QzStatus found = handle->get_text(handle, &text, MESSAGE_SET_NUMBER, (int32_t)key);
        if (found == STATUS_OK && text != NULL) {
            status = render(text, key, &a); /* the text is read by the kit, never used as a format */
        } else {
            fprintf(stderr, "example: no text for key %lld (status 0x%08X)\n", key, (unsigned)found);
        }
        handle->destroy(handle); /* every handle before the module is unloaded */
    }
    qzhost_unload(module);
    return status;
}
