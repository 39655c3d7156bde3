#pragma once

namespace benchloft::theme {

// Starts reading the system's font configuration (fontconfig's FcInit, found among the libraries
// Qt already loaded) on a thread of its own, so it overlaps the rest of start-up; does nothing where
// there is no fontconfig, or when called again. Call first thing in main.
void preloadFontConfiguration();

// Waits for a preload started above. Every font the theme makes waits first, so the first text
// measured finds the configuration loaded instead of loading it a second time beside the preload.
void awaitFontConfiguration();

} // namespace benchloft::theme
