// Creation and destruction of a CatalogHandle, and its version slots.
#include <stddef.h>

#include "bound_host.h"
#include "catalog_slots.h"
#include "unaligned_store.h"

namespace qzlex {
namespace {

constexpr char pool_name[] = CATALOG_POOL_NAME;

QzStatus query_framework_version(CatalogHandle *, uint64_t *major, uint64_t *minor,
                                 uint64_t *revision) {
    *major = FRAMEWORK_VERSION_MAJOR;
    *minor = FRAMEWORK_VERSION_MINOR;
    *revision = FRAMEWORK_VERSION_REVISION;
    return STATUS_OK;
}

QzStatus query_object_version(CatalogHandle *, uint64_t *major, uint64_t *minor,
                              uint64_t *revision) {
    *major = OBJECT_VERSION_MAJOR;
    *minor = OBJECT_VERSION_MINOR;
    *revision = OBJECT_VERSION_REVISION;
    return STATUS_OK;
}

QzStatus destroy(CatalogHandle *handle) {
    MemoryPool *pool = load_at<MemoryPool *>(handle, offsetof(CatalogHandle, pool));
    pool->pool_destroy(pool); // its result is the host's business
    return STATUS_OK;
}

} // namespace

CatalogHandle *create_handle(void *creation_argument) {
    HostServices *services = bound_host;
    // Never bound, or bound with null: fail like any other creation failure
    // rather than call through a null record.
    if (services == nullptr) return nullptr;

    PoolAttributes attributes = {};
    MemoryPool *pool = services->create_pool(services, &attributes, 0, pool_name);
    if (pool == nullptr) return nullptr;

    void *block = pool->pool_alloc(pool, CATALOG_HANDLE_SIZE, HANDLE_ALLOC_FLAGS);
    if (block == nullptr) {
        pool->pool_destroy(pool);
        return nullptr;
    }

    // Only these fields are written; the reserved areas keep what the pool
    // delivered.
    store_at(block, offsetof(CatalogHandle, creation_argument), creation_argument);
    store_at(block, offsetof(CatalogHandle, pool), pool);
    store_at<uint32_t>(block, offsetof(CatalogHandle, magic), CATALOG_MAGIC);
    store_at<QzQueryVersionFn>(block, offsetof(CatalogHandle, query_framework_version),
                               query_framework_version);
    store_at<QzQueryVersionFn>(block, offsetof(CatalogHandle, query_object_version),
                               query_object_version);
    store_at<QzDestroyFn>(block, offsetof(CatalogHandle, destroy), destroy);
    store_at<QzGetTextFn>(block, offsetof(CatalogHandle, get_text), get_text);
    store_at<QzHasSetFn>(block, offsetof(CatalogHandle, has_set), has_set);
    return static_cast<CatalogHandle *>(block);
}

} // namespace qzlex
