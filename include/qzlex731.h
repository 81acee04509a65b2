/* SPDX-License-Identifier: Apache-2.0 */
/*
 * qzlex731.h - the host ABI of the qzlex731 message-catalog modules.
 *
 * This header is the one definition of every record that crosses the
 * boundary between a host and a module. It is plain C (C99 or later, or
 * C++11 or later), has no dependency beyond <stddef.h> and <stdint.h>, and
 * fixes every size and offset with a static assertion. The test suite
 * compiles it alone in each of those language versions with
 * -pedantic-errors, with every compiler the project builds with.
 *
 * Conventions for every record below:
 *  - 64-bit pointers, little-endian; offsets are byte offsets.
 *  - Functions return a QzStatus (32-bit unsigned) and write values through
 *    out-parameters. No exception ever crosses the boundary.
 *  - The module validates almost nothing: only get_text and has_set test
 *    their handle for null. Everything else is a precondition on the host.
 *
 * Life of a module, as the host drives it:
 *  1. load "qzlex731<locale>" with the platform loader (nothing runs);
 *  2. qzextver() or qzextent() with the host's HostServices (binding);
 *  3. the creation export qzlex731<locale>() -> CatalogHandle (any number);
 *  4. handle slots, from any number of threads;
 *  5. destroy() on every handle, then unload.
 * qzvercn1() works at any time after loading, bound or not.
 *
 * Every record and every function below carries one tag line:
 *   [owner: ...] [lives: ...] [thread: ...] [fails: ...]
 *  owner   who allocates or implements it, and who releases it
 *  lives   from when to when an address of it stays valid
 *  thread  which threads may call or read it, and what must not overlap
 *  fails   what a failure returns, or "never"; a precondition the module
 *          does not test is marked "unchecked"
 */
#ifndef QZLEX731_H
#define QZLEX731_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A layout check at file scope. C11 and C++11 have a keyword for it; in C99
 * an array whose size is negative when the condition is false stops the
 * compiler as well (without the message), and the line number keeps each
 * typedef's name unique, since C99 refuses a typedef given twice. */
#if defined(__cplusplus)
#define QZ_STATIC_ASSERT(cond, what) static_assert(cond, what)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QZ_STATIC_ASSERT(cond, what) _Static_assert(cond, what)
#else
#define QZ_STATIC_ASSERT_NAME_(line) qz_static_assertion_at_line_##line
#define QZ_STATIC_ASSERT_NAME(line) QZ_STATIC_ASSERT_NAME_(line)
#define QZ_STATIC_ASSERT(cond, what) \
    typedef char QZ_STATIC_ASSERT_NAME(__LINE__)[(cond) ? 1 : -1]
#endif

/* ---- Status codes and constants --------------------------------------- */

/* Result of every slot. Both failure codes have the top bit set. */
typedef uint32_t QzStatus;

#define STATUS_OK 0x00000000u
/* get_text / has_set were given a null handle. */
#define STATUS_NO_HANDLE 0x803FC009u
/* Set or key out of range or absent, or the text found is empty. */
#define STATUS_NOT_FOUND 0x803FC0DDu

/* First 32 bits of every CatalogHandle: the bytes 'n' 'e' 'v' 'o'. */
#define CATALOG_MAGIC 0x6F76656Eu
/* Flags word the module passes to pool_alloc for a handle. */
#define HANDLE_ALLOC_FLAGS 0x80000000u
/* Highest set number; the directory spans 0..MAX_SET_NUMBER. */
#define MAX_SET_NUMBER 1090
#define SET_DIRECTORY_SLOTS (MAX_SET_NUMBER + 1)
/* The set that holds the texts of every edition, and its keys: a host asks
 * for MESSAGE_SET_NUMBER with a key from FIRST_MESSAGE_KEY to LAST_MESSAGE_KEY.
 * The set happens to be the highest one (MAX_SET_NUMBER), but the two mean
 * different things: use this one to ask for a text. */
#define MESSAGE_SET_NUMBER 1090
#define FIRST_MESSAGE_KEY 1
#define LAST_MESSAGE_KEY 167
#define MESSAGE_KEY_COUNT (LAST_MESSAGE_KEY - FIRST_MESSAGE_KEY + 1)
/* The framework interface version reported by qzextver and the handle. */
#define FRAMEWORK_VERSION_MAJOR 7u
#define FRAMEWORK_VERSION_MINOR 1u
#define FRAMEWORK_VERSION_REVISION 1u
#define OBJECT_VERSION_MAJOR 1u
#define OBJECT_VERSION_MINOR 1u
#define OBJECT_VERSION_REVISION 1u
/* Size of the CatalogHandle block the module allocates. */
#define CATALOG_HANDLE_SIZE 104u
/* Name of every pool a module creates. */
#define CATALOG_POOL_NAME "qzlex Pool"

typedef struct HostServices HostServices;
typedef struct MemoryPool MemoryPool;
typedef struct CatalogHandle CatalogHandle;

/* ---- Host records ------------------------------------------------------ */

/*
 * PoolAttributes: 24 bytes that the module zero-fills in its own temporary
 * storage for each create_pool call. Valid only for that call: the host
 * must not keep the address. Its meaning is the host's.
 * [owner: module, on its stack] [lives: one create_pool call] [thread: the creating one] [fails: never]
 */
typedef struct PoolAttributes {
    unsigned char bytes[24];
} PoolAttributes;

/*
 * create_pool: makes a new MemoryPool.
 *  services   the record through which it is called (the bound record)
 *  attributes a zeroed PoolAttributes, valid for the call only
 *  value      the host's; the module always passes 0
 *  name       CATALOG_POOL_NAME, module constant data, valid until unload
 * Returns the pool, or null when none was made (then nothing needs release).
 * Called on whatever thread calls the creation export.
 * [owner: host] [lives: the pool, until pool_destroy] [thread: any creating one, maybe several] [fails: null]
 */
typedef MemoryPool *(*QzCreatePoolFn)(HostServices *services, PoolAttributes *attributes,
                                      uintptr_t value, const char *name);

/*
 * pool_alloc: a writable block of at least `size` bytes from `pool`, or null.
 * The block lives until its pool is destroyed; the module never frees one.
 * The flags parameter is 64 bits wide so that HANDLE_ALLOC_FLAGS reaches a
 * host with a 64-bit parameter as 0x0000000080000000 on every calling
 * convention (a 32-bit argument leaves the upper half undefined). The module
 * promises nothing about the alignment it needs: it stores unaligned-safe.
 * [owner: host; the block is the pool's] [lives: until pool_destroy] [thread: the creating one] [fails: null]
 */
typedef void *(*QzPoolAllocFn)(MemoryPool *pool, uint64_t size, uint64_t flags);

/*
 * pool_destroy: releases the pool and every block allocated from it. The
 * module passes nothing else and ignores the result.
 * [owner: host] [lives: pool and blocks end in it] [thread: destroy's or the creating one] [fails: ignored]
 */
typedef uint32_t (*QzPoolDestroyFn)(MemoryPool *pool);

/*
 * HostServices: owned by the host, kept valid by it for every creation call
 * made while it is bound. The module reads create_pool only, and nothing
 * past it; the host's record may be longer than this view.
 * [owner: host] [lives: while bound] [thread: read by each creation call] [fails: unchecked; null: no handle]
 */
struct HostServices {
    unsigned char host_defined[48]; /* never read by the module */
    QzCreatePoolFn create_pool;     /* offset 48 */
};

/*
 * MemoryPool: created by the host through create_pool, released through its
 * own pool_destroy. The module reads these two fields only.
 * [owner: host] [lives: create_pool to pool_destroy] [thread: the creating one, destroy's] [fails: unchecked]
 */
struct MemoryPool {
    unsigned char host_defined[16]; /* never read by the module */
    QzPoolDestroyFn pool_destroy;   /* offset 16 */
    QzPoolAllocFn pool_alloc;       /* offset 24 */
};

/* ---- CatalogHandle ----------------------------------------------------- */

/*
 * Version slots: write all 64 bits of each out-parameter and return
 * STATUS_OK. They do not read the handle. Any thread, any time while the
 * handle is live.
 * [owner: module] [lives: until unload] [thread: any, at once] [fails: never; null out-parameters unchecked]
 */
typedef QzStatus (*QzQueryVersionFn)(CatalogHandle *handle, uint64_t *version_major,
                                     uint64_t *version_minor, uint64_t *version_revision);

/*
 * destroy: releases the handle's pool (and with it the handle); returns
 * STATUS_OK whatever pool_destroy returned. Must not overlap any other call
 * on the same handle, and the handle is dead afterwards. Texts obtained
 * earlier stay valid until the module is unloaded.
 * [owner: module] [lives: the handle ends in it] [thread: any, alone on the handle] [fails: never; unchecked]
 */
typedef QzStatus (*QzDestroyFn)(CatalogHandle *handle);

/*
 * get_text: finds the text of (set, key).
 *  STATUS_OK         *text_out = address of the constant UTF-8 text
 *  STATUS_NOT_FOUND  *text_out = null
 *  STATUS_NO_HANDLE  handle is null; *text_out is not written
 * The text is module constant data: never freed or written by the host,
 * valid until unload. Any number of threads at once, on one handle or many.
 * [owner: module, the text too] [lives: text until unload] [thread: any, at once] [fails: NOT_FOUND, NO_HANDLE]
 */
typedef QzStatus (*QzGetTextFn)(CatalogHandle *handle, const char **text_out, int32_t set,
                                int32_t key);

/*
 * has_set: STATUS_OK when the set is present, STATUS_NOT_FOUND when not,
 * STATUS_NO_HANDLE for a null handle. Thread-safe like get_text.
 * [owner: module] [lives: until unload] [thread: any, at once] [fails: STATUS_NOT_FOUND, STATUS_NO_HANDLE]
 */
typedef QzStatus (*QzHasSetFn)(CatalogHandle *handle, int32_t set);

/*
 * CatalogHandle: 104 bytes allocated by the module from a pool of its own
 * that the creation call made. The pool owns the handle. The module writes
 * magic, the five slots, creation_argument and pool, and nothing else: the
 * reserved areas hold whatever pool_alloc delivered. The only field the
 * module reads back is pool, in destroy. Slot addresses are valid while the
 * module stays loaded.
 * [owner: its own pool] [lives: creation to destroy] [thread: each slot's own] [fails: creation returns null]
 */
struct CatalogHandle {
    uint32_t magic;                           /* CATALOG_MAGIC */
    unsigned char reserved_4[20];             /* offsets 4..23, untouched */
    QzQueryVersionFn query_framework_version; /* 7, 1, 1 */
    QzQueryVersionFn query_object_version;    /* 1, 1, 1 */
    void *creation_argument;                  /* the host's, verbatim */
    QzDestroyFn destroy;
    unsigned char reserved_56[16];            /* offsets 56..71, untouched */
    MemoryPool *pool;                         /* the pool owning this block */
    unsigned char reserved_80[8];             /* offsets 80..87, untouched */
    QzGetTextFn get_text;
    QzHasSetFn has_set;
};

/* ---- Compiled catalog tables ------------------------------------------- */

/*
 * CatalogEntry: one row. Each present set's rows form one contiguous run,
 * sorted by key in strictly ascending order; the array ends with one row of
 * all zero bytes that no lookup reads.
 * [owner: module constant data] [lives: until unload] [thread: read-only, any] [fails: never]
 */
typedef struct CatalogEntry {
    int16_t set;
    int16_t key;
    int32_t reserved; /* 0 in every row */
    const char *text; /* non-null, NUL-terminated UTF-8 */
} CatalogEntry;

/*
 * SetDirectory: indexed by set number 0..MAX_SET_NUMBER. A present set has
 * first_row >= 0 and row_count >= 1; an absent set has -1 and 0.
 * [owner: module constant data] [lives: until unload] [thread: read-only, any] [fails: never]
 */
typedef struct SetDirectory {
    int32_t first_row[SET_DIRECTORY_SLOTS];
    int32_t row_count[SET_DIRECTORY_SLOTS];
} SetDirectory;

/* ---- Module exports ---------------------------------------------------- */

/*
 * Binds the module to `services` (stored as given, never read); returns 0.
 * A later call replaces the record; handles made before keep their pools.
 * [owner: module] [lives: until unload] [thread: any, before the creation calls] [fails: never; unchecked]
 */
typedef QzStatus (*QzExtentFn)(HostServices *services);
/*
 * Binds like qzextent and writes 7 and 1 (all 64 bits); returns 0.
 * [owner: module] [lives: until unload] [thread: any, before the creation calls] [fails: never; unchecked]
 */
typedef QzStatus (*QzExtverFn)(HostServices *services, uint64_t *version_major,
                               uint64_t *version_minor);
/*
 * The creation export, named like the module ("qzlex731en", ...). Returns a
 * new handle, or null when create_pool or pool_alloc failed or the module is
 * not bound (then no pool is left behind).
 * [owner: module; the handle is its pool's] [lives: until destroy] [thread: any, after binding] [fails: null]
 */
typedef CatalogHandle *(*QzCreateCatalogFn)(void *creation_argument);

#define QZ_EXPORT_BIND "qzextent"
#define QZ_EXPORT_BIND_VERSION "qzextver"
#define QZ_MODULE_FAMILY "qzlex731"
/* A module's file name: QZ_MODULE_FAMILY, the locale, then this suffix. */
#if defined(_WIN32)
#define QZ_MODULE_FILE_SUFFIX ".dll"
#else
#define QZ_MODULE_FILE_SUFFIX ".so"
#endif

/* ---- Build identification record ------------------------------------- */

/*
 * VersionRecord: 26 slots of 8 bytes that identify the build of a module.
 * It is constant data made when the module is built; every edition of one
 * build holds the same content (only the addresses of the texts differ).
 * Every text slot holds the address of a NUL-terminated ASCII text owned by
 * the module, valid until it is unloaded; the host must neither write nor
 * free one. No text slot is null: an empty text is the address of a NUL.
 * [owner: module constant data] [lives: the texts, until unload] [thread: read-only, any] [fails: never]
 */
typedef struct VersionRecord {
    const char *release_id;    /* "9.99.99M9P99999999": ends in a date */
    const char *source_branch; /* "abc/branch:abc/branch" */
    const char *empty_text_1;  /* "" */
    int64_t build_time;        /* seconds since 1970-01-01 00:00:00 UTC */
    const char *label_1;       /* lowercase word */
    const char *token_1;       /* 8 of A-Z a-z 0-9 */
    const char *label_2;       /* lowercase word */
    const char *token_2;       /* 20 of A-Z a-z 0-9 - / */
    const char *empty_text_2;  /* "" */
    const char *version_text;  /* "version" */
    const char *separator_text; /* "::" */
    const char *empty_text_3;  /* "" */
    /* 65 characters: VERSION_HOTFIX_PREFIX and 39 blanks. A text of its own,
     * shared with no other, so that its blank value area can be filled in. */
    const char *hotfix_stamp;
    const char *token_3;       /* 34 of A-Z a-z 0-9 . and blank */
    /* 65 characters: VERSION_IMAGE_PREFIX and 40 blanks; a text of its own. */
    const char *image_description_stamp;
    const char *platform_code; /* 5 lowercase letters and digits, one digit */
    /* build_time in the build machine's local time, as the date utility
     * prints it by default: "Thu Dec 17 09:05:01 UTC 2026". */
    const char *build_time_text;
    uint64_t reserved_tail[9]; /* all zero */
} VersionRecord;

#define VERSION_RECORD_SIZE 208u
#define VERSION_STAMP_LENGTH 65u
#define VERSION_HOTFIX_PREFIX "ZAL_VERSION_HOTFIX_NUMBER="
#define VERSION_IMAGE_PREFIX "DEVEDI_IMAGE_DESCRIPTION="

/*
 * qzvercn1: copies the 208 bytes of the VersionRecord into `buffer`, which
 * needs no alignment, and writes nothing else: the texts are not copied,
 * only their addresses. Needs no binding and no handle; reads only constant
 * data, so any number of threads may call it at any time while the module
 * is loaded. Always returns STATUS_OK; a null or short buffer is the
 * caller's fault and is not detected.
 * [owner: module; the buffer is the caller's] [lives: until unload] [thread: any, at once] [fails: never]
 */
typedef QzStatus (*QzVersionRecordFn)(void *buffer);

#define QZ_EXPORT_VERSION_RECORD "qzvercn1"

/* ---- Layout, fixed ----------------------------------------------------- */

QZ_STATIC_ASSERT(MESSAGE_SET_NUMBER <= MAX_SET_NUMBER, "the message set lies in the directory");
QZ_STATIC_ASSERT(sizeof(void *) == 8, "the ABI is for 64-bit pointers");
QZ_STATIC_ASSERT(offsetof(HostServices, create_pool) == 48, "HostServices.create_pool");
QZ_STATIC_ASSERT(sizeof(HostServices) == 56, "HostServices view");
QZ_STATIC_ASSERT(offsetof(MemoryPool, pool_destroy) == 16, "MemoryPool.pool_destroy");
QZ_STATIC_ASSERT(offsetof(MemoryPool, pool_alloc) == 24, "MemoryPool.pool_alloc");
QZ_STATIC_ASSERT(sizeof(MemoryPool) == 32, "MemoryPool view");
QZ_STATIC_ASSERT(sizeof(PoolAttributes) == 24, "PoolAttributes");
QZ_STATIC_ASSERT(offsetof(CatalogHandle, magic) == 0, "CatalogHandle.magic");
QZ_STATIC_ASSERT(offsetof(CatalogHandle, reserved_4) == 4, "CatalogHandle reserved 4..23");
QZ_STATIC_ASSERT(offsetof(CatalogHandle, query_framework_version) == 24,
                 "CatalogHandle.query_framework_version");
QZ_STATIC_ASSERT(offsetof(CatalogHandle, query_object_version) == 32,
                 "CatalogHandle.query_object_version");
QZ_STATIC_ASSERT(offsetof(CatalogHandle, creation_argument) == 40,
                 "CatalogHandle.creation_argument");
QZ_STATIC_ASSERT(offsetof(CatalogHandle, destroy) == 48, "CatalogHandle.destroy");
QZ_STATIC_ASSERT(offsetof(CatalogHandle, reserved_56) == 56, "CatalogHandle reserved 56..71");
QZ_STATIC_ASSERT(offsetof(CatalogHandle, pool) == 72, "CatalogHandle.pool");
QZ_STATIC_ASSERT(offsetof(CatalogHandle, reserved_80) == 80, "CatalogHandle reserved 80..87");
QZ_STATIC_ASSERT(offsetof(CatalogHandle, get_text) == 88, "CatalogHandle.get_text");
QZ_STATIC_ASSERT(offsetof(CatalogHandle, has_set) == 96, "CatalogHandle.has_set");
QZ_STATIC_ASSERT(sizeof(CatalogHandle) == CATALOG_HANDLE_SIZE, "CatalogHandle size");
QZ_STATIC_ASSERT(offsetof(CatalogEntry, set) == 0, "CatalogEntry.set");
QZ_STATIC_ASSERT(offsetof(CatalogEntry, key) == 2, "CatalogEntry.key");
QZ_STATIC_ASSERT(offsetof(CatalogEntry, reserved) == 4, "CatalogEntry.reserved");
QZ_STATIC_ASSERT(offsetof(CatalogEntry, text) == 8, "CatalogEntry.text");
QZ_STATIC_ASSERT(sizeof(CatalogEntry) == 16, "CatalogEntry size");
QZ_STATIC_ASSERT(offsetof(SetDirectory, row_count) == 4 * SET_DIRECTORY_SLOTS,
                 "SetDirectory.row_count");
QZ_STATIC_ASSERT(sizeof(SetDirectory) == 8 * SET_DIRECTORY_SLOTS, "SetDirectory size");

QZ_STATIC_ASSERT(offsetof(VersionRecord, release_id) == 0x00, "VersionRecord.release_id");
QZ_STATIC_ASSERT(offsetof(VersionRecord, source_branch) == 0x08, "VersionRecord.source_branch");
QZ_STATIC_ASSERT(offsetof(VersionRecord, empty_text_1) == 0x10, "VersionRecord.empty_text_1");
QZ_STATIC_ASSERT(offsetof(VersionRecord, build_time) == 0x18, "VersionRecord.build_time");
QZ_STATIC_ASSERT(offsetof(VersionRecord, label_1) == 0x20, "VersionRecord.label_1");
QZ_STATIC_ASSERT(offsetof(VersionRecord, token_1) == 0x28, "VersionRecord.token_1");
QZ_STATIC_ASSERT(offsetof(VersionRecord, label_2) == 0x30, "VersionRecord.label_2");
QZ_STATIC_ASSERT(offsetof(VersionRecord, token_2) == 0x38, "VersionRecord.token_2");
QZ_STATIC_ASSERT(offsetof(VersionRecord, empty_text_2) == 0x40, "VersionRecord.empty_text_2");
QZ_STATIC_ASSERT(offsetof(VersionRecord, version_text) == 0x48, "VersionRecord.version_text");
QZ_STATIC_ASSERT(offsetof(VersionRecord, separator_text) == 0x50, "VersionRecord.separator_text");
QZ_STATIC_ASSERT(offsetof(VersionRecord, empty_text_3) == 0x58, "VersionRecord.empty_text_3");
QZ_STATIC_ASSERT(offsetof(VersionRecord, hotfix_stamp) == 0x60, "VersionRecord.hotfix_stamp");
QZ_STATIC_ASSERT(offsetof(VersionRecord, token_3) == 0x68, "VersionRecord.token_3");
QZ_STATIC_ASSERT(offsetof(VersionRecord, image_description_stamp) == 0x70,
                 "VersionRecord.image_description_stamp");
QZ_STATIC_ASSERT(offsetof(VersionRecord, platform_code) == 0x78, "VersionRecord.platform_code");
QZ_STATIC_ASSERT(offsetof(VersionRecord, build_time_text) == 0x80,
                 "VersionRecord.build_time_text");
QZ_STATIC_ASSERT(offsetof(VersionRecord, reserved_tail) == 0x88, "VersionRecord.reserved_tail");
QZ_STATIC_ASSERT(sizeof(VersionRecord) == VERSION_RECORD_SIZE, "VersionRecord size");
QZ_STATIC_ASSERT(sizeof(VERSION_HOTFIX_PREFIX) - 1 == 26, "hotfix stamp prefix");
QZ_STATIC_ASSERT(sizeof(VERSION_IMAGE_PREFIX) - 1 == 25, "image-description stamp prefix");

#ifdef __cplusplus
}
#endif

#endif /* QZLEX731_H */
