/* The README's host, in plain C against the installed header: a pool
 * over malloc, one module, one text. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include "qzlex731.h"

struct pool {
    MemoryPool view; /* first: the module sees only this */
    void *block;
};

static void *pool_alloc(MemoryPool *pool, uint64_t size, uint64_t flags) {
    (void)flags;
    /* The cast back works because view is the first member, so both pointers hold the same
       address. A pool remembers one block: creation asks for one per pool, and a second allocation
       would overwrite the pointer that pool_destroy needs. */
    return ((struct pool *)pool)->block = malloc(size);
}

static uint32_t pool_destroy(MemoryPool *pool) {
    /* The block goes before the pool that holds its pointer. If the allocation failed, block is
       null and free does nothing. */
    free(((struct pool *)pool)->block);
    free(pool);
    return 0;
}

static MemoryPool *create_pool(HostServices *services, PoolAttributes *attributes, uintptr_t value,
                               const char *name) {
    (void)services, (void)attributes, (void)value, (void)name;
    /* calloc leaves block null, so pool_destroy also works on a pool that was never allocated
       from. */
    struct pool *pool = calloc(1, sizeof *pool);
    if (!pool) return NULL;
    pool->view.pool_alloc = pool_alloc;
    pool->view.pool_destroy = pool_destroy;
    return &pool->view;
}

int main(int argc, char **argv) {
    const char *locale = argc > 1 ? argv[1] : "en";
    int key = argc > 2 ? atoi(argv[2]) : 3;
    char path[512], name[32];
    snprintf(name, sizeof name, "%s%s", QZ_MODULE_FAMILY, locale);
    snprintf(path, sizeof path, "%s/%s%s", MODULE_DIR, name, QZ_MODULE_FILE_SUFFIX);
    HostServices services = {{0}, create_pool};

    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) return fprintf(stderr, "%s\n", dlerror()), 1;
    QzExtverFn bind = (QzExtverFn)dlsym(module, QZ_EXPORT_BIND_VERSION);
    QzCreateCatalogFn create = (QzCreateCatalogFn)dlsym(module, name);
    if (!bind || !create) return fprintf(stderr, "missing exports in %s\n", path), 1;
    uint64_t major, minor;
    bind(&services, &major, &minor);
    CatalogHandle *handle = create(NULL);
    if (!handle) return fprintf(stderr, "no handle\n"), 1;
    const char *text;
    int status = handle->get_text(handle, &text, MESSAGE_SET_NUMBER, key) == STATUS_OK ? 0 : 1;
    if (status == 0) fputs(text, stdout), fputc('\n', stdout); /* raw, never a format */
    /* The handle's destroy slot is code inside the module and the text is the module's data, so
       both must be finished with before dlclose unmaps them. */
    handle->destroy(handle);
    dlclose(module);
    return status;
}
