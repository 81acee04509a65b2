/* example LOCALE KEY MODULE_DIR: prints the text of KEY in the edition
 * LOCALE, whose module lies in MODULE_DIR, through the host kit's C
 * interface. The folder is named when the program runs, not when it is
 * built, so the program may be moved and the modules too; where they are
 * installed, `pkg-config --variable=moduledir qzlex731` says:
 *   ./example de 1 "$(pkg-config --variable=moduledir qzlex731)"
 * It is built with pkg-config alone; `make` here does it:
 *   cc example.c $(pkg-config --cflags qzlex731) $(pkg-config --libs qzlex731) -o example */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <qzlex731/hostkit/host_kit.h>

int main(int argc, char **argv) {
    /* The kit takes file names in UTF-8; on Windows main's argv is in the
     * ANSI code page, which may not hold the folder's letters. */
    argv = qzhost_utf8_arguments(&argc, argv);
    if (argc != 4) {
        fprintf(stderr, "usage: example LOCALE KEY MODULE_DIR\n");
        return 2;
    }
    char *end = NULL;
    errno = 0;
    const long long key = strtoll(argv[2], &end, 10);
    if (errno != 0 || end == argv[2] || *end != '\0' || key < INT32_MIN || key > INT32_MAX) {
        fprintf(stderr, "example: the KEY must be a decimal number\n");
        return 2;
    }

    QzHostModule *module = qzhost_load_edition(argv[3], argv[1]);
    CatalogHandle *handle = qzhost_open_catalog(module, qzhost_malloc_services(), NULL);
    int status = 1;
    if (handle == NULL) {
        fprintf(stderr, "example: %s: %s\n", qzhost_stage_name(qzhost_stage(module)), qzhost_error(module));
    } else {
        const char *text = NULL;
        const QzStatus found = handle->get_text(handle, &text, MESSAGE_SET_NUMBER, (int32_t)key);
        if (found == STATUS_OK && text != NULL) {
            fputs(text, stdout); /* the text as data, never as a format */
            fputc('\n', stdout);
            status = 0;
        } else {
            fprintf(stderr, "example: no text for key %lld (status 0x%08X)\n", key, (unsigned)found);
        }
        handle->destroy(handle); /* every handle before the module is unloaded */
    }
    qzhost_unload(module);
    return status;
}
