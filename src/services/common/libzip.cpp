#include "libzip.h"

#include "core/error.h"

#include <QString>

#include <dlfcn.h>

#include <stdexcept>

namespace benchloft::libzip {

namespace {

Calls load()
{
    // The library the build was made against, by its run-time name.
    void* library = ::dlopen(BENCHLOFT_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(std::string("cannot load the ZIP library: ") + ::dlerror());
    Calls loaded;
#define BENCHLOFT_LIBZIP_RESOLVE(name)                                                                                 \
    loaded.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                                        \
    if (!loaded.name)                                                                                                  \
        throw std::runtime_error("the ZIP library has no " #name);
    BENCHLOFT_LIBZIP_CALLS(BENCHLOFT_LIBZIP_RESOLVE)
#undef BENCHLOFT_LIBZIP_RESOLVE
    return loaded;
}

} // namespace

const Calls& calls()
{
    // Loaded once and kept: the handle lives as long as the process.
    static const Calls loaded = [] {
        try {
            return load();
        } catch (const std::exception& error) {
            throw Error(QString::fromUtf8(error.what()));
        }
    }();
    return loaded;
}

} // namespace benchloft::libzip
