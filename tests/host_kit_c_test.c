/* The host kit's C interface, compiled as C and run on the built modules
 * and the loader fixtures: each load stops at the stage its file calls for
 * and names the cause, with the path's bytes escaped; a good module serves
 * its texts through the malloc host; NULL modules are refused, not
 * dereferenced; the C stages are the C++ kit's.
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

/* Every stage the header declares, by the name it must have. A stage added
 * to the header and not here stops the build (-Wswitch, warnings as
 * errors); one added to the C++ kit and not to the header fails below. */
static const char *declared_stage_name(QzHostStage stage) {
    switch (stage) {
    case QZHOST_LOADED: return "loaded";
    case QZHOST_FILE: return "file";
    case QZHOST_LOADER: return "loader";
    case QZHOST_BIND_EXPORT: return "bind export";
    case QZHOST_CREATION_EXPORT: return "creation export";
    case QZHOST_CREATION: return "creation";
    case QZHOST_HANDLE: return "handle";
    }
    return NULL;
}

static void expect_stages_match_the_cpp_kit(void) {
    /* Values past the last stage are asked too: the C++ kit names every
     * stage it has and "?" for anything else. */
    for (int value = 0; value < 64; ++value) {
        const char *declared = declared_stage_name((QzHostStage)value);
        const char *kit = qzhost_stage_name((QzHostStage)value);
        char what[128];
        snprintf(what, sizeof what, "stage %d is \"%s\" in the kit and \"%s\" in host_kit.h", value, kit,
                 declared ? declared : "?");
        expect(strcmp(kit, declared ? declared : "?") == 0, what, NULL);
    }
}

/* Whether `text` holds a byte outside printable ASCII (the hostile names
 * below have no other letters). */
static int has_unescaped_byte(const char *text) {
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p)
        if (*p < 0x20 || *p == 0x7F || *p >= 0x80) return 1;
    return 0;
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

    /* A handle that breaks the contract stops at the handle stage. (One
     * with its magic, which the kit can still destroy: the malloc host's
     * pool is not left behind.) */
    char broken[4096];
    snprintf(broken, sizeof broken, "%s/broken_null_slot", fixtures);
    QzHostModule *null_slot = qzhost_load_edition(broken, "en");
    expect(qzhost_stage(null_slot) == QZHOST_LOADED, "the module with a null slot loads", null_slot);
    expect(qzhost_open_catalog(null_slot, qzhost_malloc_services(), NULL) == NULL && qzhost_stage(null_slot) == QZHOST_HANDLE &&
               strcmp(qzhost_stage_name(qzhost_stage(null_slot)), "handle") == 0 &&
               strstr(qzhost_error(null_slot), "has a null get_text slot"),
           "a handle with a null slot", null_slot);
    qzhost_unload(null_slot);
    expect_stages_match_the_cpp_kit();

    /* A hostile path or locale (a title change, a screen clear, a byte
     * that is no UTF-8) reaches the error escaped, never raw. */
    const struct {
        const char *folder, *locale, *shown;
    } hostile[] = {
        {fixtures, "\x1B]0;owned\x07", "qzlex731\\x1B]0;owned\\x07" QZ_MODULE_FILE_SUFFIX},
        {fixtures, "\x1B[2J\xC2\x9B", "qzlex731\\x1B[2J\\u{009B}"},
        {fixtures, "de\xFF\r", "qzlex731de\\xFF\\x0D"},
        {"\x1B[31mred", "en", "\\x1B[31mred"},
    };
    for (size_t i = 0; i < sizeof hostile / sizeof hostile[0]; ++i) {
        QzHostModule *module = qzhost_load_edition(hostile[i].folder, hostile[i].locale);
        char what[64];
        snprintf(what, sizeof what, "hostile name %u is escaped", (unsigned)i);
        expect(qzhost_stage(module) == QZHOST_FILE && !has_unescaped_byte(qzhost_error(module)) &&
                   strstr(qzhost_error(module), hostile[i].shown) && strstr(qzhost_error(module), "cannot open"),
               what, module);
        qzhost_unload(module);
    }

    /* NULL stands for a load that ran out of memory. */
    expect(qzhost_stage(NULL) == QZHOST_FILE && strcmp(qzhost_error(NULL), "out of memory") == 0, "a NULL module", NULL);
    expect(qzhost_open_catalog(NULL, qzhost_malloc_services(), NULL) == NULL, "no handle from NULL", NULL);
    expect(qzhost_symbol(NULL, QZ_EXPORT_VERSION_RECORD) == NULL, "no symbol from NULL", NULL);
    qzhost_unload(NULL);
    expect(strcmp(qzhost_stage_name(QZHOST_CREATION_EXPORT), "creation export") == 0, "stage names", NULL);

    if (failures == 0) puts("host kit C interface: every case passed");
    return failures == 0 ? 0 : 1;
}
