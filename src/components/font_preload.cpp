#include "font_preload.h"

#include <future>
#include <mutex>

#include <dlfcn.h>

namespace benchloft::theme {

namespace {

// Fonts are made on worker threads too (previews laid out off the UI thread).
std::mutex preloadMutex;
// Waited for at exit too, should nothing have asked for a font.
std::future<void> pendingPreload;

} // namespace

void preloadFontConfiguration()
{
    const std::lock_guard lock(preloadMutex);
    if (pendingPreload.valid())
        return;
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(::dlsym(RTLD_DEFAULT, "FcInit"));
    if (init)
        pendingPreload = std::async(std::launch::async, [init] { init(); });
}

void awaitFontConfiguration()
{
    const std::lock_guard lock(preloadMutex);
    if (pendingPreload.valid())
        pendingPreload.get();
}

} // namespace benchloft::theme
