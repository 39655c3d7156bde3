/*
 * Declares the table of libzip entry points that are resolved at run time instead of linked. One
 * X-macro lists every function the bundle code calls. The same list expands into one pointer field
 * per function here, and into one dlsym lookup per function in the loader. Adding a call therefore
 * takes one line in the list, and the field and its lookup cannot drift apart. calls() hands out
 * the table, filled once for the process.
 */
#pragma once

#include <zip.h>

namespace benchloft::libzip {

// The libzip calls the bundle reader and writer make.
#define BENCHLOFT_LIBZIP_CALLS(X)                                                                                      \
    X(zip_close)                                                                                                       \
    X(zip_discard)                                                                                                     \
    X(zip_error_fini)                                                                                                  \
    X(zip_error_init)                                                                                                  \
    X(zip_error_init_with_code)                                                                                        \
    X(zip_error_set)                                                                                                   \
    X(zip_error_strerror)                                                                                              \
    X(zip_fclose)                                                                                                      \
    X(zip_file_add)                                                                                                    \
    X(zip_file_get_error)                                                                                              \
    X(zip_fopen_index)                                                                                                 \
    X(zip_fread)                                                                                                       \
    X(zip_get_error)                                                                                                   \
    X(zip_get_name)                                                                                                    \
    X(zip_get_num_entries)                                                                                             \
    X(zip_open)                                                                                                        \
    X(zip_open_from_source)                                                                                            \
    X(zip_set_file_compression)                                                                                        \
    X(zip_source_buffer)                                                                                               \
    X(zip_source_buffer_create)                                                                                        \
    X(zip_source_file)                                                                                                 \
    X(zip_source_free)                                                                                                 \
    X(zip_stat_index)                                                                                                  \
    X(zip_stat_init)                                                                                                   \
    X(zip_strerror)

// libzip, loaded when a bundle is first read or written: the program does not link it, so neither
// it nor the compression and crypto libraries it pulls in are loaded at every start-up.
struct Calls {
// Each field has the exact type of the zip.h function of the same name, so a call through it is
// checked against the real prototype. It stays null until the loader fills it.
#define BENCHLOFT_LIBZIP_POINTER(name) decltype(&::name) name = nullptr;
    // One pointer per listed name. The loader throws as soon as any name fails to resolve, so a
    // table that calls() returns has no null entry.
    BENCHLOFT_LIBZIP_CALLS(BENCHLOFT_LIBZIP_POINTER)
#undef BENCHLOFT_LIBZIP_POINTER
};

// Loads libzip on first use (any thread); throws Error when it cannot be loaded.
const Calls& calls();

} // namespace benchloft::libzip
