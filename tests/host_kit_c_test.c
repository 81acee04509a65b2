/* The host kit's C interface, compiled as C and run on the built modules
 * and the loader fixtures: each load stops at the stage its file calls for
 * and names the cause; a good module serves its texts through the malloc
 * host; NULL modules are refused, not dereferenced.
 *   host_kit_c_test MODULE_DIR FIXTURE_LIBRARY_DIR MASTER */
#include <stdio.h>
#include <string.h>

#include "qzlex731/hostkit/host_kit.h"

static int failures;

static void expect(int ok, const char *what, const QzHostModule *module) {
    if (ok) return;
    ++failures;
    fprintf(stderr, "FAILED: %s (stage %s: %s)\n", what, qzhost_stage_name(qzhost_stage(module)),
            qzhost_error(module));
}

/* Whether the master (messages.pot) gives `text` as the English of `key` on
 * one line, as it writes a short text without quotes or escapes: the test
 * takes the live wording, never a copy of it. */
static int is_master_text(const char *master, int key, const char *text) {
    FILE *file = fopen(master, "rb");
    if (file == NULL) return fprintf(stderr, "cannot open %s\n", master), 0;
    static char content[1 << 20];
    const size_t size = fread(content, 1, sizeof content - 1, file);
    fclose(file);
    content[size] = '\0';
    char needle[512];
    const int length = snprintf(needle, sizeof needle, "msgctxt \"1090:%d\"\nmsgid \"%s\"\n", key, text);
    return length > 0 && (size_t)length < sizeof needle && strstr(content, needle) != NULL;
}

struct load_case {
    const char *file; /* in the fixture folder, or "@" for the module folder */
    const char *creation_export;
    QzHostStage stage;
    const char *error; /* a part of the error */
};

int main(int argc, char **argv) {
    if (argc != 4) return fprintf(stderr, "usage: host_kit_c_test MODULE_DIR FIXTURE_LIBRARY_DIR MASTER\n"), 2;
    const char *module_dir = argv[1], *fixtures = argv[2], *master = argv[3];

    /* A whole module: bound, created, a text, destroyed, unloaded. */
    QzHostModule *en = qzhost_load_edition(module_dir, "en");
    expect(qzhost_stage(en) == QZHOST_LOADED && strcmp(qzhost_error(en), "") == 0, "en loads", en);
    CatalogHandle *handle = qzhost_open_catalog(en, qzhost_malloc_services(), NULL);
    expect(handle != NULL, "en opens", en);
    if (handle != NULL) {
        const char *text = NULL;
        QzStatus status = handle->get_text(handle, &text, MESSAGE_SET_NUMBER, 3);
        expect(status == STATUS_OK && text != NULL && is_master_text(master, 3, text), "key 3 of en", en);
        expect(handle->get_text(handle, &text, MESSAGE_SET_NUMBER, LAST_MESSAGE_KEY + 1) == STATUS_NOT_FOUND,
               "a key past the last", en);
        handle->destroy(handle);
    }
    expect(qzhost_symbol(en, QZ_EXPORT_VERSION_RECORD) != NULL, "qzvercn1 resolves", en);
    expect(qzhost_symbol(en, "no_such_export") == NULL, "an unknown export is NULL", en);
    qzhost_unload(en);

    const struct load_case cases[] = {
        {"no-such-module" QZ_MODULE_FILE_SUFFIX, "qzlex731en", QZHOST_FILE, "cannot open"},
        {"libfixture_bind_exports_only" QZ_MODULE_FILE_SUFFIX, "qzlex731en", QZHOST_CREATION_EXPORT, "no entry point qzlex731en"},
        {"libfixture_creation_export_only" QZ_MODULE_FILE_SUFFIX, "qzlex731en", QZHOST_BIND_EXPORT, "no entry point qzextent"},
        {"libfixture_needs_missing_library" QZ_MODULE_FILE_SUFFIX, "qzlex731en", QZHOST_LOADER, "cannot load"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", fixtures, cases[i].file);
        QzHostModule *module = qzhost_load(path, cases[i].creation_export);
        expect(module != NULL && qzhost_stage(module) == cases[i].stage && strstr(qzhost_error(module), cases[i].error) &&
                   strstr(qzhost_error(module), cases[i].file),
               cases[i].file, module);
        expect(qzhost_open_catalog(module, qzhost_malloc_services(), NULL) == NULL, "no handle from a failed load", module);
        qzhost_unload(module);
    }

    /* No folder is the working folder, not the loader's search path; a
     * locale that has no module. */
    QzHostModule *here = qzhost_load_edition("", "en");
    expect(qzhost_stage(here) == QZHOST_FILE && strstr(qzhost_error(here), "./qzlex731en" QZ_MODULE_FILE_SUFFIX),
           "an empty folder is the working folder", here);
    qzhost_unload(here);
    QzHostModule *missing = qzhost_load_edition(module_dir, "xx");
    expect(qzhost_stage(missing) == QZHOST_FILE && strstr(qzhost_error(missing), "qzlex731xx" QZ_MODULE_FILE_SUFFIX),
           "a locale without a module", missing);
    qzhost_unload(missing);

    /* NULL stands for a load that ran out of memory. */
    expect(qzhost_stage(NULL) == QZHOST_FILE && strcmp(qzhost_error(NULL), "out of memory") == 0, "a NULL module", NULL);
    expect(qzhost_open_catalog(NULL, qzhost_malloc_services(), NULL) == NULL, "no handle from NULL", NULL);
    expect(qzhost_symbol(NULL, QZ_EXPORT_VERSION_RECORD) == NULL, "no symbol from NULL", NULL);
    qzhost_unload(NULL);
    expect(strcmp(qzhost_stage_name(QZHOST_CREATION_EXPORT), "creation export") == 0, "stage names", NULL);

    if (failures == 0) puts("host kit C interface: every case passed");
    return failures == 0 ? 0 : 1;
}
