#include "font_preload.h"

#include <future>

#include <dlfcn.h>

namespace benchloft::theme {

namespace {

std::future<void>& preload()
{
    // Waited for at exit too, should nothing have asked for a font.
    static std::future<void> pending;
    return pending;
}

} // namespace

void preloadFontConfiguration()
{
    if (preload().valid())
        return;
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(::dlsym(RTLD_DEFAULT, "FcInit"));
    if (init)
        preload() = std::async(std::launch::async, [init] { init(); });
}

void awaitFontConfiguration()
{
    if (preload().valid())
        preload().get();
}

} // namespace benchloft::theme
