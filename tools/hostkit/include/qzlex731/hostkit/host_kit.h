/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The host kit for C hosts (C99 or later, or C++): a HostServices over
 * malloc, and a module loaded by file path that names the stage where
 * loading failed and why. The C++ kit (ModuleLibrary, malloc_host) does the
 * work; no C++ exception ever leaves these functions. Link with
 * `pkg-config --libs qzlex731` or CMake's qzlex731::hostkit.
 *
 *   QzHostModule *m = qzhost_load_edition(dir, "en");
 *   CatalogHandle *h = qzhost_open_catalog(m, qzhost_malloc_services(), NULL);
 *   if (!h) fprintf(stderr, "%s: %s\n", qzhost_stage_name(qzhost_stage(m)), qzhost_error(m));
 *   ... h->get_text(h, &text, MESSAGE_SET_NUMBER, key) ...
 *   if (h) h->destroy(h);
 *   qzhost_unload(m);
 *
 * File names are UTF-8, on Windows too (qzhost_utf8_arguments gives main's
 * arguments so).
 */
#ifndef QZLEX731_HOST_KIT_H
#define QZLEX731_HOST_KIT_H

#include "qzlex731.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where loading stopped; the same stages as the C++ kit's LoadStage. */
typedef enum QzHostStage {
    QZHOST_LOADED = 0,          /* everything worked */
    QZHOST_FILE = 1,            /* missing, unreadable, cut short or not a module of this platform */
    QZHOST_LOADER = 2,          /* the platform loader refused it (its reason is in the error) */
    QZHOST_BIND_EXPORT = 3,     /* no qzextent or qzextver */
    QZHOST_CREATION_EXPORT = 4, /* no export named like the module */
    QZHOST_CREATION = 5,        /* no handle: nothing loaded, or the creation export failed */
    QZHOST_HANDLE = 6           /* the module's handle breaks the contract (no magic, a null slot) */
} QzHostStage;

typedef struct QzHostModule QzHostModule;

/* The process-wide malloc host: each pool frees every block it handed out
 * when the module destroys it. It lives as long as the process. */
HostServices *qzhost_malloc_services(void);

/* Checks the module file `path`, loads it and resolves its exports, with
 * `creation_export` ("qzlex731en"; NULL or "" for none). Always returns a
 * module to ask for its stage and error and to pass to qzhost_unload, or
 * NULL when memory ran out; a NULL module reads as stage QZHOST_FILE with
 * the error "out of memory". */
QzHostModule *qzhost_load(const char *path, const char *creation_export);

/* qzhost_load of `module_dir`/qzlex731<locale><suffix> with the creation
 * export qzlex731<locale>. */
QzHostModule *qzhost_load_edition(const char *module_dir, const char *locale);

QzHostStage qzhost_stage(const QzHostModule *module);
/* "loaded", "file", "loader", "bind export", "creation export", "creation",
 * "handle"; "?" for a value that is no stage. */
const char *qzhost_stage_name(QzHostStage stage);
/* A sentence naming the file and the cause; "" after success. Every byte
 * that could drive a terminal (of the path, the loader's words) is shown
 * escaped, \xHH. Valid until the next call on the module. */
const char *qzhost_error(const QzHostModule *module);

/* Binds the loaded module to `host` and creates a handle with
 * `creation_argument`; NULL on failure, with the stage and the error set.
 * `host` must outlive every handle, and every handle must be destroyed
 * before qzhost_unload. */
CatalogHandle *qzhost_open_catalog(QzHostModule *module, HostServices *host, void *creation_argument);

/* Any other export of the loaded module (qzvercn1), or NULL. */
void *qzhost_symbol(const QzHostModule *module, const char *name);

/* Unloads the module and frees `module`; NULL is ignored. */
void qzhost_unload(QzHostModule *module);

/* main's arguments in UTF-8, as the kit takes file names:
 *   int main(int argc, char **argv) { argv = qzhost_utf8_arguments(&argc, argv); ...
 * On Windows argv holds them in the ANSI code page, where a letter outside
 * it is already lost, so they are read again from the wide command line and
 * *argc becomes their count; elsewhere, or when that cannot be done (no
 * memory), argv itself is returned. The array ends in NULL and lasts as
 * long as the process. */
char **qzhost_utf8_arguments(int *argc, char **argv);

#ifdef __cplusplus
}
#endif

#endif
